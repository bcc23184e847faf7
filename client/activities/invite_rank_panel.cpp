/*
 * Runs the live ranking page, refetching the player's own info and the shown list page as a pair
 * whenever either is missing or the page has expired. OnShowAnimatorFinished starts a repeating
 * LoadCheck; each answer stores its data, redraws and reports to OnAnswered, and the second one
 * settles how long the next refetch must wait. The caches and mineInfo are static, so an answer is
 * kept even if the page object is gone. Redraw also tries the daily notice, which needs both
 * mineInfo and the reward table.
 */
#include "client/activities/invite_rank_panel.h"

#include <charconv>

#include "client/player/local_player.h"
#include "client/activities/button_wiring.h"
#include "client/ui/ui_manager.h"
#include "client/util/text_format.h"
#include "engine/core/object_ops.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/storage/key_value_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"

namespace InviteRank {

namespace {

double RewardOf(const std::shared_ptr<InviteRankItemModel>& entry,
                const wire::List<wire::Ptr<InviteRankConfigItemModel>>& table) {
  // No entry, an unreadable place and a place no range covers all count as 0, so the two tabs can
  // simply be added up.
  if (!entry) return 0;
  int32_t rank = 0;
  if (!InviteRankApi::ParseRank(entry->rank, rank)) return 0;
  const InviteRankConfigItemModel* range = InviteRankApi::RangeFor(table, rank);
  return range ? range->amount : 0;
}

// The page's expiry in server seconds; none when the server sent something unreadable.
bool ExpiryOf(const InviteRankList& page, int64_t& out) {
  const std::string& text = page.expire_timestamp;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// The reward table in InviteRankApi::config_data is not touched and stays held.
void InviteRankPanel::ClearCache() {
  luckyCache.clear();
  scoreCache.clear();
  mineInfo.reset();
}

double InviteRankPanel::YesterdayReward(const InviteRankInfo* info, const InviteRankConfig* config) {
  if (info == nullptr || config == nullptr || !info->custom_rank || !info->custom_rank->yesterday) return 0;
  const auto& day = *info->custom_rank->yesterday;
  return RewardOf(day.invite, config->invite) + RewardOf(day.point, config->point);
}

// The date is part of the key, so a new day starts with a key not yet set and the notice can
// appear again.
std::string InviteRankPanel::TipsKey() { return TextFormat::Format("invite_rank_tips_{0}", LocalPlayer::GetDate()); }

void InviteRankPanel::OnCloned(const engine::CloneMap& map) {
  RankListPanel::OnCloned(map);
  map.Remap(header_bg);
  map.Remap(mine);
  // The clone begins with no check sequence and unwired buttons; its own Start and show set them
  // up.
  sequence = {};
  wired_ = false;
}

void InviteRankPanel::Start() {
  RankListPanel::Start();
  if (wired_) return;
  wired_ = true;
  activities::WireButton(this, "header/btn_back", &InviteRankPanel::Close);
  activities::WireButton(this, "header/btn_desc", &InviteRankPanel::ShowInfo);
  activities::WireButton(this, "header/btn_info", &InviteRankPanel::ShowReward);
  activities::WireButton(this, "bottom/btn_rank", &InviteRankPanel::ShowLast);
  activities::WireButton(this, "bottom/btn_invite", &InviteRankPanel::ShowInvite);
  activities::WireButton(this, "bottom/btn_l", &InviteRankPanel::PreviousPage);
  activities::WireButton(this, "bottom/btn_r", &InviteRankPanel::NextPage);
  WireTabs("content/tab_r", "content/tab_l");
}

void InviteRankPanel::OnShowAnimatorFinished() {
  RankListPanel::OnShowAnimatorFinished();
  SelectTab(kPoint);
  // Showing the page again without a hide between would otherwise leave two endless sequences
  // running. SetLoops(-1) repeats until a Kill, here or in OnHide.
  sequence.Kill();
  engine::Ref<InviteRankPanel> self(this);
  sequence = engine::Tweens::Sequence()
                 .AppendInterval(kCheckSeconds)
                 .AppendCallback([self]() {
                   if (self) self->LoadCheck();
                 })
                 .SetLoops(-1)
                 .SetUpdate(engine::TimeKind::Unscaled);
}

void InviteRankPanel::OnHide() {
  RankListPanel::OnHide();
  sequence.Kill();
}

void InviteRankPanel::OnTabSelected() {
  if (header_bg) header_bg->SetSprite(index == kLucky ? lucky : socre);
}

void InviteRankPanel::Redraw() {
  if (index < 0) return;
  if (mine) {
    // `own` stays null when any level of the info is missing, and SetContent draws that as a
    // player without a place.
    std::shared_ptr<InviteRankItemModel> own;
    if (mineInfo && mineInfo->custom_rank && mineInfo->custom_rank->today) {
      own = index == kLucky ? mineInfo->custom_rank->today->invite : mineInfo->custom_rank->today->point;
    }
    mine->SetContent(own, true, index, InviteRankApi::config_data.get(), true);
  }
  RankListPanel::Redraw();
  // The placings arrive through a redraw, so this is where the notice first has something to add
  // up.
  CheckTips();
}

// With an expiry of 1000, the page is still fresh at 1002 and stale at 1003. An unreadable expiry
// counts as stale. `index` must be a real tab here, which LoadCheck makes sure of.
bool InviteRankPanel::NeedsRefresh() {
  if (!mineInfo) return true;
  auto page = Cached(CacheOf(index), CurrentPage());
  if (!page || !page->list) return true;
  int64_t expiry = 0;
  return !ExpiryOf(*page, expiry) || LocalPlayer::GetTimestamp() - expiry > kExpireSlack;
}

void InviteRankPanel::LoadCheck() {
  // While a pair is in flight no second one goes out, so request_num describes a single pair.
  if (index < 0 || request_num > 0) return;
  if (backoff_ > 0 && engine::Time::realtimeSinceStartupAsDouble() < nextCheckAt_) return;
  if (!NeedsRefresh()) return;
  // Both requests are counted before the first is sent, so an answer that came at once could not
  // bring the count to zero early.
  request_num += 2;
  failed_ = false;
  engine::Ref<InviteRankPanel> self(this);
  InviteRankApi::GetInviteRankMineInfo([self](std::shared_ptr<InviteRankInfo> info) {
    // Without an answer the pinned row is drawn as having no entry, and no notice is given.
    mineInfo = info;
    // The static member has taken the answer by now, so a page that has gone still leaves it for
    // the next one.
    if (!self) return;
    self->Redraw();
    self->OnAnswered(!info);
  });
  const int32_t type = index;
  const int32_t page = CurrentPage();
  InviteRankApi::GetInviteRankList(page, type, true, [self, type, page](std::shared_ptr<InviteRankList> list) {
    PageCache& cache = type == kLucky ? luckyCache : scoreCache;
    if (list) {
      cache[page] = list;
    } else {
      // A failed answer also drops the old copy of the page, so no expired rows remain and
      // NeedsRefresh keeps asking for a new one.
      cache.erase(page);
    }
    if (!self) return;
    self->ReloadTable();
    self->Redraw();
    // This comes after the cache is updated because OnAnswered judges the result by calling
    // NeedsRefresh, which reads it.
    self->OnAnswered(!list);
  });
}

void InviteRankPanel::OnAnswered(bool failed) {
  failed_ = failed_ || failed;
  // The first answer of a pair only records whether it failed; the second decides for both.
  if (--request_num > 0) return;
  request_num = 0;
  // A pair that failed, or whose page is stale the moment it comes, would be asked again at
  // once by the next check; it waits instead, longer each time it happens again.
  if (failed_ || NeedsRefresh()) {
    // Repeated trouble gives waits of 6, 12, 24, 48 and then 60 seconds; one good, fresh pair sets
    // the wait back to 0.
    backoff_ = backoff_ > 0 ? std::min(backoff_ * 2, kMaxBackoff) : kFirstBackoff;
    nextCheckAt_ = engine::Time::realtimeSinceStartupAsDouble() + backoff_;
  } else {
    backoff_ = 0;
  }
}

void InviteRankPanel::CheckTips() {
  // An answer that lands after the page was closed must not pop the notice over the game.
  if (!gameObject()->activeInHierarchy()) return;
  engine::KeyValueStore& store = engine::KeyValueStore::Instance();
  const std::string key = TipsKey();
  if (store.GetInt(key, 0) != 0) return;
  const double sum = YesterdayReward(mineInfo.get(), InviteRankApi::config_data.get());
  // The sum is also 0 while the info or the table is missing. The key is not yet set then, so a
  // later redraw tries again.
  if (sum <= 0) return;
  store.SetInt(key, 1);
  // The notice shows yuan times 10000: a reward of 1.5 reads "+15,000".
  if (UIManager* ui = UIManager::Instance()) ui->ShowInviteRankTips(TextFormat::Format("+{0:###,###}", sum * 10000));
}

void InviteRankPanel::ShowInfo() {
  if (UIManager* ui = UIManager::Instance()) ui->ShowInviteRankInfo();
}
void InviteRankPanel::ShowReward() {
  if (UIManager* ui = UIManager::Instance()) ui->ShowInviteRankReward();
}
void InviteRankPanel::ShowLast() {
  if (UIManager* ui = UIManager::Instance()) ui->ShowInviteRankLast();
}
void InviteRankPanel::ShowInvite() {
  if (UIManager* ui = UIManager::Instance()) ui->ShowInviteShare();
}
void InviteRankPanel::Close() { UIManager::Back(true); }

}  // namespace InviteRank
