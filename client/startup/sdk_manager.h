// SdkManager: the one door to the analytics SDK for the rest of the client.
#pragma once

#include <string>

class SdkManager {
 public:
  // Once per run; later calls do nothing.
  static void Init();
  // Tracks an analytics event by name (the server's `events`, the game's own milestones).
  static void TrackEvent(const std::string& name);
};
