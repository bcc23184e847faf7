// UIAdBase: the base of every panel that pays for an ad. It owns the gate in front of the ad
// (today's ad allowance, the server's judgement of the device, readiness, the slider puzzle
// when the server asks for one, the game's pause flag) and matches the ad service's "closed"
// events to the panel that asked: only an open panel that is waiting for its own ad hears of it.
#pragma once

#include <any>
#include <functional>
#include <string>

#include "client/ui/ui_base.h"
#include "engine/tween/tween.h"

namespace engine {
class Transform;
}

class UIAdBase : public UIBase {
 public:
  static constexpr const char* kDailyLimit = "今日激励广告次数已达上限,\n请明天继续!";
  static constexpr const char* kNotReady = "视频还没准备好,请稍候再试";
  static constexpr float kVerifySeconds = 30.0f;
  // Revenue an unnamed network's video is worth at least.
  static constexpr double kMinUnknownWorth = 0.006;

  bool showing = false;
  bool videoShowing = false;
  bool interShowing = false;

  // Marks the coming loss of focus as the ad's own (the game scene installs it).
  static inline std::function<void(bool)> pauseBecauseAd;
  // The waiting overlay around a claim the player waits for (the app installs it); unset,
  // no overlay shows.
  static inline std::function<void(bool)> waitingOverlay;
  static void ShowWaiting(bool show) {
    if (waitingOverlay) waitingOverlay(show);
  }
  // The endless "press me" pulse of a button: down to `low` in 0.5 s, back in 0.6 s, linear,
  // on unscaled time (panels pause the game).
  static engine::Tween Pulse(engine::Transform* target, float low);
  static void StopPulse(engine::Transform* target);

  void Start() override;
  void OnDestroy() override;
  void OnShow(const std::any& data) override;
  void OnHide() override;

  virtual void OnInterstitialClosed(const std::string& ad_source, const std::string& network_id, double network_worth) {}
  virtual void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                                     double network_worth) {}

  // True when a video is shown, or will be once the puzzle is solved.
  bool ShowRewardedVideo(const std::string& type);
  bool ShowInterstitial(const std::string& type, bool full);

  // Bus handlers.
  void RewardedVideoClosed(std::string ad_source, std::string network_id, double network_worth);
  void InterstitialClosed(std::string ad_source, std::string network_id, double network_worth);

  // The puzzle's target for the server's verification ranges, on the slider: both axes in [0, 1].
  static std::pair<float, float> VerifyTarget();

 private:
  void ShowVideoAfterVerify(const std::string& type);
  bool registered_ = false;
};
