// Splash: the controller of the first scene. Start-up and login live here; the restart is the
// way back to it from anywhere (expired login, settings, failed verification).
#pragma once

#include "engine/core/component.h"

class Splash : public engine::Behaviour<Splash> {
 public:
  static constexpr const char* kSceneName = "Splash";

  // Brings the app back to the login screen: stops UI animations, drops image loads and
  // cached pictures, cancels every HTTP request, unregisters every event-bus listener,
  // forgets the stored authorization and loads the splash scene. The next start-up then sees
  // no authorization and shows the login screen.
  static void Restart();
  // How many restarts this process has made (tests, diagnostics).
  static int restartCount();
};
