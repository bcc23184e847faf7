// SplashScene: builds the first scene (build index 0) from the "Splash" layout: the Splash
// controller with its spinner, login button, consent box and upgrade panel.
#pragma once

class SplashScene {
 public:
  static constexpr const char* kName = "Splash";
  static void Build();
};
