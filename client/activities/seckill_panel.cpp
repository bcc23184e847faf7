/*
 * Connects the flash-sale view logic to the player model, the server calls and the rewarded
 * videos. A request that needs a video is parked in members when the video starts, and
 * OnRewardedVideoClosed sends it, with `type_` telling a grab from a registration. Answers are
 * stored in the player model before the behaviour hears of them, because it reads the model again
 * when it redraws.
 */
#include "client/activities/seckill_panel.h"

#include <utility>

#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/startup/loading_server.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"

namespace CustomSeckill {

namespace {

// What every answer of the flash sale does to the model before its caller hears of it.
void Store(const std::shared_ptr<SeckillBalance>& answer) {
  // A null answer is a failed request and leaves the balance and the record as they were.
  if (!answer) return;
  LocalPlayer::UpdateBalance(answer->balance);
  LocalPlayer::UpdateCustomSeckillInfo(answer->custom_seckill);
}

// A registration's answer, with or without its video: stored, then its record told.
ApiManager::Callback<SeckillBalance> Registered(IInterface::InfoCallback callback) {
  return [callback = std::move(callback)](std::shared_ptr<SeckillBalance> answer) {
    Store(answer);
    if (callback) callback(answer ? answer->custom_seckill : nullptr);
  };
}

}  // namespace

void SeckillPanel::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  // Points the clone's reference at the behaviour copied along with it, instead of the one in the
  // object it was cloned from.
  map.Remap(behaviour);
}

void SeckillPanel::Awake() { Attach(); }

// Runs from both Awake and OnShow, so the behaviour has its host and its parts before Show is
// called. Repeating it does no harm, as BindViews does its work once.
void SeckillPanel::Attach() {
  if (!behaviour) behaviour = engine::Ref<SeckillBehaviour>(gameObject()->GetComponent<SeckillBehaviour>());
  if (!behaviour) return;
  behaviour->interface = this;
  behaviour->BindViews(gameObject());
}

void SeckillPanel::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  Attach();
  if (behaviour) behaviour->Show(false);
}

std::shared_ptr<CustomSeckillInfo> SeckillPanel::GetServerData() { return LocalPlayer::GetCustomSeckillInfo(); }

void SeckillPanel::GetServerData(InfoCallback callback) {
  ApiManager::SeckillInfo([callback = std::move(callback)](std::shared_ptr<SeckillBalance> answer) {
    if (answer) LocalPlayer::UpdateCustomSeckillInfo(answer->custom_seckill);
    // The callback runs on failure too, with null, so the caller can end its loading display and
    // set its wait.
    if (callback) callback(answer ? answer->custom_seckill : nullptr);
  });
}

int64_t SeckillPanel::GetTimestamp() { return LocalPlayer::GetTimestamp(); }

void SeckillPanel::Register(std::function<void()> loading, InfoCallback callback) {
  // If no video starts, nothing is kept and neither callback is called.
  if (!ShowRewardedVideo(kRegisterVideo)) return;
  loading_ = std::move(loading);
  registered_ = std::move(callback);
  // An empty type marks the video as one for a registration. A type left from an earlier grab
  // would send a claim instead.
  type_.clear();
}

void SeckillPanel::Register(InfoCallback callback) {
  ApiManager::SeckillRegister(Registered(std::move(callback)));
}

void SeckillPanel::Claim(const std::string& type, std::function<void()> loading, ClaimCallback callback) {
  if (!ShowRewardedVideo(kClaimVideo)) return;
  type_ = type;
  loading_ = std::move(loading);
  claimed_ = std::move(callback);
}

void SeckillPanel::OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                                         double network_worth) {
  // Must come before the request: it sets the caller's loading flag, which the answer then clears.
  if (loading_) loading_();
  if (!type_.empty()) {
    // The callback is captured as a copy, so a later Claim that overwrites `claimed_` does not
    // change who gets this answer.
    ApiManager::SeckillClaim(ad_source, network_id, network_worth, type_,
                             [callback = claimed_](std::shared_ptr<SeckillBalance> answer) {
                               Store(answer);
                               if (callback) callback(answer && answer->hit > 0, answer ? answer->custom_seckill : nullptr);
                             });
    return;
  }
  ApiManager::SeckillRegister(ad_source, network_id, network_worth, Registered(registered_));
}

void SeckillPanel::SignGo() {
  UIManager* ui = UIManager::Instance();
  if (ui == nullptr) return;
  ui->Clear();
  ui->ShowSign();
}

void SeckillPanel::Loading(float delay) { LoadingServer::Show(delay); }

void SeckillPanel::DisLoading() { LoadingServer::Hide(); }

void SeckillPanel::Message(const std::string& text) { Toast::Message(text); }

void SeckillPanel::Close() { UIManager::Back(false); }

void SeckillPanel::ShowInterstitial(const std::string& type) { UIAdBase::ShowInterstitial(type, true); }

int32_t SeckillPanel::GetLimitCount() { return LocalPlayer::GetSignStreakDays(); }

}  // namespace CustomSeckill
