// WeaponController: the blade that swings along each accepted stroke.
//
// The blade model shows only during a swing; its trail is enabled when the swing starts and
// cleared and disabled when the game controller takes the weapon back into its pool.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class TrailRenderer;
}

class WeaponController : public engine::Behaviour<WeaponController> {
 public:
  void OnCloned(const engine::CloneMap& map) override;

  void ShowBlade(bool show);
  bool IsBladeShown() const;
  // The trail starts afresh at the blade's place.
  void EnableTrail();
  // Forgets the trail's points and stops it.
  void ClearAndDisableTrail();

  engine::Ref<engine::GameObject> model;
  engine::Ref<engine::TrailRenderer> trailRenderer;
};
