// TopOnAdvertising: the ad service on the ad-mediation SDK.
//
// The SDK calls back on its own thread. Every callback only copies what it was given and
// posts the work to the main thread, where all of the service's state lives: the extra ids,
// the click count, the interstitial flag, every report, event, toast and reload. A failed load
// is tried again after 8 s of real time, without end; showing an ad loads the next one.
#pragma once

#include <string>

#include "client/ads/advertising_manager.h"
#include "engine/core/object.h"
#include "engine/platform/ad_mediation_sdk.h"

class TopOnAdvertising : public engine::Behaviour<TopOnAdvertising, AdvertisingManager>,
                         public engine::AdRewardVideoListener,
                         public engine::AdInterstitialListener {
 public:
  static constexpr double kRetrySeconds = 8.0;
  static constexpr double kMinTopOnNoneWorth = 0.006;

  // The native part's listener of the express native ad: forwards its events to the service.
  class NativeImpressedListener : public engine::AdExpressNativeListener {
   public:
    explicit NativeImpressedListener(TopOnAdvertising* owner) : owner_(owner) {}
    void onAdImpressed(int32_t ad_source, const std::string& network_id, double revenue,
                       const std::string& type) override;
    void onAdClicked(int32_t ad_source, const std::string& network_id, double revenue,
                     const std::string& type) override;
    void onClosed() override;

    // The panel that showed the native ad last; read and written on the main thread only.
    NativeClosedListener* listener = nullptr;
    // The panel may be destroyed before the ad closes: an engine object is watched, not trusted.
    engine::Ref<engine::Object> listenerObject;
    bool listenerWatched = false;

   private:
    TopOnAdvertising* owner_;
  };

  // Fields, as the service keeps them (main thread only).
  std::string videoUnitId;
  std::string videoType;
  std::string currentVideoExtra;
  std::string videoExtra;
  int32_t click_times = 0;
  std::string interUnitId, interType;
  bool interShowing = false;
  std::string fullInterUnitId, fullInterType;
  std::unique_ptr<NativeImpressedListener> impressedListener;
  std::string nativeUnitId, nativeType;

  void Awake() override;
  void OnDestroy() override;

  void Init() override;
  void LoadRewardedVideo(const std::string& unitId) override;
  std::string GetVideoExtra() override { return currentVideoExtra; }
  int GetClickTimes() override { return click_times; }
  bool IsRewardedVideoReady() override;
  void ShowRewardedVideo(const std::string& type) override;
  void LoadInterstitial(const std::string& unitId, bool full) override;
  bool IsInterstitialReady(bool full) override;
  void ShowInterstitial(const std::string& type, bool full) override;
  void LoadNative(const std::string& unitId) override;
  bool ShowNative(const std::string& type, NativeClosedListener* listener) override;
  void HideNative() override;
  void OnNativeClosed(NativeClosedListener* listener) override;
  void RunActionInMainThread(std::function<void()> action) override;

  // ---- SDK callbacks (SDK thread) ----
  void onRewardedVideoAdLoaded(const std::string& placementId) override {}
  void onRewardedVideoAdFailed(const std::string& placementId, const engine::AdError& error) override;
  void onRewardedVideoAdPlayStart(const engine::AdCallbackInfo& info) override;
  void onRewardedVideoAdPlayClicked(const engine::AdCallbackInfo& info) override;
  void onRewardedVideoAdClosed(const engine::AdCallbackInfo& info, bool isReward) override;

  void onInterstitialAdLoadFail(const std::string& placementId, const engine::AdError& error) override;
  void onInterstitialAdShow(const engine::AdCallbackInfo& info) override;
  void onInterstitialAdClose(const engine::AdCallbackInfo& info) override;
  void onInterstitialAdClicked(const engine::AdCallbackInfo& info) override;

 private:
  // Runs `work` on the main thread, unless the service is gone by then.
  void Post(std::function<void(TopOnAdvertising&)> work) const;
  void LoadInterstitialPlacement(const std::string& unitId);
  void ReloadVideoAfter(double seconds);
  void ReloadInterstitialAfter(const std::string& unitId, double seconds);
  std::string InterTypeOf(const std::string& placementId) const;

  // Written once on the main thread before any SDK listener is set; copied by SDK threads.
  engine::Ref<TopOnAdvertising> self_;
};
