// SdkManager: the one door to the analytics SDK for the rest of the client.
#pragma once

#include <string>

class SdkManager {
 public:
  // Once per run (analytics, then the ad SDK); later calls do nothing.
  static void Init();
  // Tracks an analytics event by name (the server's `events`, the game's own milestones).
  static void TrackEvent(const std::string& name);

  // The ad service, as the panels reach it.
  static bool IsRewardedVideoReady();
  static void ShowRewardedVideo(const std::string& type);
  static bool IsInterstitialReady(bool full);
  static void ShowInterstitial(const std::string& type, bool full);
};
