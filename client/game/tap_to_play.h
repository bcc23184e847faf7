// TapToPlay: the start prompt. A level does not move until the player taps it; the tap
// checks the network and the lives, has the game server open the level (spending a life)
// and then starts the camera. With auto-cut on, every prompt after the first of the app's
// run counts down five seconds and starts the level by itself.
#pragma once

#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace engine {
class Text;
}

class TapToPlay : public engine::Behaviour<TapToPlay> {
 public:
  static constexpr float kAutoStartSeconds = 5.0f;
  // A release this far or farther from the press is a drag, not a tap.
  static constexpr float kTapSlop = 50.0f;
  static constexpr float kBrokenHeartSeconds = 1.0f;

  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnCloned(const engine::CloneMap& map) override;

  void OnTap();

  // Shared by all prompts of the app's run: only the first prompt keeps the editor's text.
  static bool first;

  // Platform services the prompt consults, installed by the app at start-up: whether the
  // device has a network, and the waiting overlay shown (after its own delay) while the
  // level start is at the server. Unset, the network counts as reachable and no overlay
  // shows.
  static std::function<bool()> networkProbe;
  static std::function<void(bool)> waitingOverlay;

  engine::Ref<engine::Text> text;
  engine::Ref<engine::GameObject> heartBroken;
  bool pressed = false;
  glm::vec2 pressPos{0.0f};
  float nextLevelTime = 0.0f;

 private:
  static bool NetworkReachable();
  static void ShowWaiting(bool show);
  void RefreshText();
  void StartPulse();
  void StartLevel();

  engine::Tween pulse_;
};
