// LoadingServer: the waiting overlay over every server request a player waits for. Callers
// ask for it with a 2-second delay, so answers within 2 s show nothing; the spinner turns on
// unscaled time, since an open panel holds the game at time scale 0.
//
// Waits are counted: two callers that overlap each Show and each Hide, and the overlay stays
// (or stays pending) until the last of them hides it. One overlay per scene, created on first
// use from the "Loading" layout.
#pragma once

#include "engine/core/component.h"

namespace engine {
class Transform;
}

class LoadingServer : public engine::Behaviour<LoadingServer> {
 public:
  static constexpr const char* kResource = "Loading";
  static constexpr float kTurnSeconds = 3.0f;

  static void Show(float delay);
  static void Hide();
  static LoadingServer* Instance();

  // Scene data.
  engine::Ref<engine::Transform> loading;  // the spinner
  engine::Ref<engine::GameObject> bg;      // the full-screen background carrying it
  float delay = 0;                         // unscaled seconds before the overlay shows
  int waiting = 0;                         // callers that showed and did not hide yet

  bool isShowing() const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnCloned(const engine::CloneMap& map) override;

 private:
  void ShowNow();
};
