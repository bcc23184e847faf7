/*
 * Gives panels a common way to show rewarded videos and interstitials and to learn that they
 * closed. A show call checks that an ad is ready, marks this panel as the one waiting, signals the
 * pause and starts the ad, for videos after a puzzle when one is required. The closed event later
 * arrives through Messenger and is passed to the panel's own handler only if that mark is set and
 * the panel is on show. Start must have run for those events to arrive.
 */
#include "client/ads/ui_ad_base.h"

#include <algorithm>

#include "client/ads/advertising_manager.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/startup/sdk_manager.h"
#include "client/startup/splash.h"
#include "client/startup/verify_controller.h"
#include "client/ui/messenger.h"
#include "client/ui/toast.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"

namespace {
constexpr const char* kVideoClosed = "onRewardedVideoClosed";
constexpr const char* kInterstitialClosed = "onInterstitialClosed";

void PauseBecauseAd(bool pause) {
  if (UIAdBase::pauseBecauseAd) UIAdBase::pauseBecauseAd(pause);
}
}  // namespace

void UIAdBase::Start() {
  Messenger::Register(kVideoClosed, this, &UIAdBase::RewardedVideoClosed);
  Messenger::Register(kInterstitialClosed, this, &UIAdBase::InterstitialClosed);
  registered_ = true;
}

void UIAdBase::OnDestroy() {
  // A panel destroyed before Start ran has nothing to unregister.
  if (!registered_) return;
  Messenger::UnRegister(kVideoClosed, this, &UIAdBase::RewardedVideoClosed);
  Messenger::UnRegister(kInterstitialClosed, this, &UIAdBase::InterstitialClosed);
}

void UIAdBase::OnShow(const std::any& data) { showing = true; }

void UIAdBase::OnHide() { showing = false; }

// With width 300 and range x 90, x is 0.3 + 0.3 = 0.6; with range x 240 the sum 1.1 is cut to 1. A
// width or height of zero or less gives the middle, 0.5.
std::pair<float, float> UIAdBase::VerifyTarget() {
  const double w = static_cast<double>(ApiManager::GetVerificationWidth());
  const double h = static_cast<double>(ApiManager::GetVerificationHeight());
  const double rx = static_cast<double>(ApiManager::GetVerificationRangeX());
  const double ry = static_cast<double>(ApiManager::GetVerificationRangeY());
  // Kept on the slider: a target off either end could never be reached, and failing the
  // puzzle logs the player out.
  const double x = w > 0 ? std::clamp(rx / w + 0.3, 0.0, 1.0) : 0.5;
  const double y = h > 0 ? std::clamp(ry / h, 0.0, 1.0) : 0.5;
  return {static_cast<float>(x), static_cast<float>(y)};
}

// True means that the video or the puzzle before it was started, not that a video will surely
// play.
bool UIAdBase::ShowRewardedVideo(const std::string& type) {
  if (LocalPlayer::GetTodayAdLeftChance() <= 0) {
    Toast::Message(kDailyLimit);
    return false;
  }
  const int32_t judge = LocalPlayer::GetAdJudgeLevel();
  if (judge == 1 || judge == 2) {
    // The player is not told the device was judged: the words of an unready video.
    Toast::Message(kNotReady);
    return false;
  }
  videoShowing = SdkManager::IsRewardedVideoReady();
  if (!videoShowing) {
    SdkManager::TrackEvent("AD_fail");
    Toast::Message(kNotReady);
    return false;
  }
  PauseBecauseAd(true);
  if (!ApiManager::NeedVerification()) {
    SdkManager::ShowRewardedVideo(type);
    return true;
  }
  AdvertisingManager::Instance()->HideNative();
  ShowVideoAfterVerify(type);
  return true;
}

void UIAdBase::ShowVideoAfterVerify(const std::string& type) {
  const auto [x, y] = VerifyTarget();
  // The panel may be destroyed while the puzzle is open, so only the access to its flag depends on
  // it; the pause is lifted and the video shown either way.
  engine::Ref<UIAdBase> self(this);
  Verify::VerifyController::Verify(x, y, kVerifySeconds, [self, type](bool solved) {
    if (!solved) {
      Splash::Restart();
      return;
    }
    // The puzzle took a while: the video that was ready may have gone meanwhile.
    if (!SdkManager::IsRewardedVideoReady()) {
      if (self) self->videoShowing = false;
      PauseBecauseAd(false);
      SdkManager::TrackEvent("AD_fail");
      Toast::Message(kNotReady);
      return;
    }
    SdkManager::ShowRewardedVideo(type);
  });
}

bool UIAdBase::ShowInterstitial(const std::string& type, bool full) {
  interShowing = SdkManager::IsInterstitialReady(full);
  if (!interShowing) {
    SdkManager::TrackEvent("InterAD_failed");
    return false;
  }
  PauseBecauseAd(true);
  SdkManager::TrackEvent("InterAD_watch");
  SdkManager::ShowInterstitial(type, full);
  return true;
}

void UIAdBase::RewardedVideoClosed(std::string ad_source, std::string network_id, double network_worth) {
  // The event goes to every registered panel, so one that did not start the video, or is hidden,
  // ignores it.
  if (!videoShowing || !showing) return;
  // Cleared before the handler runs, so a handler that starts another video keeps the new mark.
  videoShowing = false;
  // A source GetAdSource could not name has its worth raised to at least kMinUnknownWorth; a
  // higher worth is kept.
  if (ad_source == "topon_NONE") network_worth = std::max(network_worth, kMinUnknownWorth);
  OnRewardedVideoClosed(ad_source, network_id, network_worth);
}

void UIAdBase::InterstitialClosed(std::string ad_source, std::string network_id, double network_worth) {
  if (!interShowing || !showing) return;
  interShowing = false;
  OnInterstitialClosed(ad_source, network_id, network_worth);
}

engine::Tween UIAdBase::Pulse(engine::Transform* target, float low) {
  // Ends an earlier pulse and restores scale 1, so repeated calls do not leave two loops driving
  // one target. A cycle then takes 0.5 s down to low and 0.6 s back, in unscaled time, so it keeps
  // moving when game time is stopped.
  StopPulse(target);
  if (target == nullptr) return {};
  return engine::Tweens::Sequence()
      .Append(engine::Tweens::Scale(target, low, 0.5f).SetEase(engine::Ease::Linear))
      .Append(engine::Tweens::Scale(target, 1.0f, 0.6f).SetEase(engine::Ease::Linear))
      .SetLoops(-1)
      .SetUpdate(engine::TimeKind::Unscaled)
      .SetTarget(target);
}

void UIAdBase::StopPulse(engine::Transform* target) {
  if (target == nullptr) return;
  engine::Tweens::Kill(target);
  // The loop can be cut at any point of its cycle, so full size is put back by hand.
  target->SetLocalScale(glm::vec3(1));
}
