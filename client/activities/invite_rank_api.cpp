/*
 * Sends the ranking requests to SliceService, counts the answers that bring a record, and offers
 * the lookups the ranking pages share. Each request's callback goes through Answered, which counts
 * first and then hands the record on, null included. UpdateInviteRankConfig fills config_data,
 * which stays null until a fetch has succeeded, so its readers have to cope with null. A reward is
 * found by chaining ParseRank, TableOf and RangeFor, each of which can report that there is
 * nothing.
 */
#include "client/activities/invite_rank_api.h"

#include <charconv>

#include "client/net/api_manager.h"
#include "client/net/slice_service.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"

namespace InviteRank {

namespace {

// Wraps a caller's callback so every answer with a record is counted.
template <class T>
ResponseHandler Answered(const char* path, std::function<void(std::shared_ptr<T>)> callback) {
  // The lambda keeps `path` as a bare pointer until the answer comes, so it must outlive the
  // request; the callers below pass string literals.
  return ApiManager::OnGlobalServerResponse<T>([path, callback = std::move(callback)](std::shared_ptr<T> record) {
    if (record) ++InviteRankApi::answered[path];
    if (callback) callback(std::move(record));
  });
}

}  // namespace

void PaintTabs(engine::Image* chosen, engine::Image* other, const std::string& select, const std::string& normal) {
  if (chosen) {
    chosen->SetSprite(select);
    chosen->transform()->SetAsLastSibling();
  }
  if (other) other->SetSprite(normal);
}

void InviteRankApi::GetInviteRankMineInfo(std::function<void(std::shared_ptr<InviteRankInfo>)> callback) {
  SliceService::GetInviteRankMineInfo(Answered<InviteRankInfo>("api/custom_rank/info", std::move(callback)));
}

void InviteRankApi::GetInviteRankList(int32_t page, int32_t type, bool today,
                                      std::function<void(std::shared_ptr<InviteRankList>)> callback) {
  SliceService::GetInviteRankList(page, type, today,
                                  Answered<InviteRankList>("api/custom_rank/list", std::move(callback)));
}

void InviteRankApi::GetInviteRankConfig(std::function<void(std::shared_ptr<InviteRankConfig>)> callback) {
  SliceService::GetInviteRankConfig(Answered<InviteRankConfig>("api/custom_rank/configs", std::move(callback)));
}

void InviteRankApi::UpdateInviteRankConfig(std::function<void()> action) {
  // With a table held, the action runs before this call returns; otherwise it runs when the answer
  // comes. It also runs after a failed fetch, with config_data still null.
  if (config_data) {
    if (action) action();
    return;
  }
  GetInviteRankConfig([action = std::move(action)](std::shared_ptr<InviteRankConfig> config) {
    if (config) config_data = config;
    if (action) action();
  });
}

const InviteRankConfigItemModel* InviteRankApi::RangeFor(
    const wire::List<wire::Ptr<InviteRankConfigItemModel>>& table, int32_t rank) {
  if (!table) return nullptr;
  for (const auto& item : *table) {
    if (!item || !item->rank || item->rank->size() < 2) continue;
    // Both ends count: with ranges [1,1] and [2,10], rank 10 misses the first and takes the
    // second.
    if ((*item->rank)[0] <= rank && rank <= (*item->rank)[1]) return item.get();
  }
  return nullptr;
}

bool InviteRankApi::ParseRank(const std::string& text, int32_t& out) {
  // The whole text must be digits that fit: "12a" stops before the end and fails, and "0" parses
  // but is below 1. `out` may have been written even when the result is false.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out >= 1;
}

const wire::List<wire::Ptr<InviteRankConfigItemModel>>* InviteRankApi::TableOf(const InviteRankConfig* config,
                                                                               int32_t type) {
  if (config == nullptr) return nullptr;
  return type == kLucky ? &config->invite : &config->point;
}

}  // namespace InviteRank
