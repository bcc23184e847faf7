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
  // A new process's state (tests).
  static void ResetForTests();
};
