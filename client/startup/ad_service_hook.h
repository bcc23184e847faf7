// AdServiceHook: what the start-up asks of the ad service (AdvertisingManager), reached
// through functions the ad service installs when it exists, so the start-up needs nothing of
// its headers. Unset functions are skipped: the start-up runs the same without ads.
#pragma once

#include <functional>
#include <string>

struct AdServiceHook {
  std::function<void()> init;                                     // SdkManager.Init
  std::function<void(const std::string& unit)> loadRewardedVideo;  // the splash's ad units
  std::function<void(const std::string& unit, bool full)> loadInterstitial;
  std::function<void(const std::string& unit)> loadNative;
  // The ad-gated panels' calls through SdkManager.
  std::function<bool()> isRewardedVideoReady;
  std::function<void(const std::string& type)> showRewardedVideo;
  std::function<bool(bool full)> isInterstitialReady;
  std::function<void(const std::string& type, bool full)> showInterstitial;
  // Runs work on the main thread (the ad service's RunActionInMainThread).
  std::function<void(std::function<void()>)> runActionInMainThread;

  static void Install(AdServiceHook hook);
  static const AdServiceHook& Current();
  // Posts through runActionInMainThread, else straight to the engine's main-thread queue.
  static void RunActionInMainThread(std::function<void()> action);
};
