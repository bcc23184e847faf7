// WeaponController: the blade that swings along each accepted stroke.
//
// The blade model shows only during a swing.
// Weapons are lent out by the game controller's pool and come back after their trail faded.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

class WeaponController : public engine::Behaviour<WeaponController> {
 public:
  void OnCloned(const engine::CloneMap& map) override;

  void ShowBlade(bool show);
  bool IsBladeShown() const;

  engine::Ref<engine::GameObject> model;
};
