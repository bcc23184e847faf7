// SplashScene: builds the first scene (build index 0). Its StartupController logs in
// (automatically with a stored authorization, else as a guest), fetches the configuration
// into the server-state model and then loads the game scene.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"

class StartupController : public engine::Behaviour<StartupController> {
 public:
  void Start() override;

  // Heard by the command line: start-up failed (no login or no configuration).
  static void SetFailureListener(std::function<void(const std::string&)> listener);

 private:
  void OnLogin(bool ok);
  void OnConfig(bool ok);
  static void Fail(const std::string& why);
};

class SplashScene {
 public:
  static constexpr const char* kName = "Splash";
  static void Build();
};
