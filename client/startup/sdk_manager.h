// SdkManager: starts the SDKs once per run and is the one door to analytics for the rest of
// the client.
#pragma once

#include <string>

class SdkManager {
 public:
  // Once per run, later calls do nothing: the crash reporter, the ad service, the analytics.
  static void Init();
  // Tracks an analytics event by name (the server's `events`, the game's own milestones).
  static void TrackEvent(const std::string& name);
  // The ad service's videos and interstitials, for the ad-gated panels; without an ad
  // service nothing is ready and nothing shows.
  static bool IsRewardedVideoReady();
  static void ShowRewardedVideo(const std::string& type);
  static bool IsInterstitialReady(bool full);
  static void ShowInterstitial(const std::string& type, bool full);
  // A new process's state (tests).
  static void ResetForTests();
};
