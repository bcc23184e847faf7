// WeaponController: blade visibility and copy remapping.
#include "client/game/weapon_controller.h"

#include "engine/core/object_ops.h"

void WeaponController::OnCloned(const engine::CloneMap& map) {
  map.Remap(model);
}

void WeaponController::ShowBlade(bool show) {
  if (model) model->SetActive(show);
}

bool WeaponController::IsBladeShown() const { return model && model->activeSelf(); }
