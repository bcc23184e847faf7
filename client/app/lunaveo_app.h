// LunaveoApp: what every run of the client sets up before the first scene loads: the data
// folder's store, the layer names the slicing relies on, the catalogue, and the two scenes
// in build order (Splash 0, Game 1).
#pragma once

#include <string>

class LunaveoApp {
 public:
  static constexpr int kSplashScene = 0;
  static constexpr int kGameScene = 1;

  // Idempotent per engine: a second call only re-opens the store when the folder changed.
  static void Initialise(const std::string& dataDir);
};
