// Topbar: the in-game HUD.
//
// Here: the parts the game spine drives. The level start hides the redeem entry, every cut
// bumps the cut counter with a short pop, and the boss hands its life and floating pieces
// to the HUD, which shows no boss life (DecreaseBossLife answers false, so boss cuts grant
// nothing). The HUD lives one level; the counter restarts at 0 with each scene.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class Text;
}

class Topbar : public engine::Behaviour<Topbar> {
 public:
  // The counter shows at most this many cuts.
  static constexpr int32_t kMaxShownHits = 999;
  // The HUD's first show after a start-up; the restart sets it again.
  static inline bool first = true;

  void Start() override;
  void OnCloned(const engine::CloneMap& map) override;

  void StartGame();
  void HitSlice();
  void UpdateHit(int32_t n);

  void SetBossLife(int32_t life) {}
  void AddBossLifeFragment(engine::GameObject* piece) {}
  bool DecreaseBossLife(int32_t total) { return false; }

  int32_t hitCount = 0;

  engine::Ref<engine::GameObject> hit;
  engine::Ref<engine::Text> hitText;
  engine::Ref<engine::GameObject> redeem;
};
