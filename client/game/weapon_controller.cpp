// WeaponController: blade visibility and copy remapping.
#include "client/game/weapon_controller.h"

#include "engine/core/object_ops.h"
#include "engine/render/line_renderer.h"

void WeaponController::OnCloned(const engine::CloneMap& map) {
  map.Remap(model);
  map.Remap(trailRenderer);
}

void WeaponController::EnableTrail() {
  if (!trailRenderer) return;
  // Points left from an earlier swing go before rendering resumes; otherwise the trail could
  // streak from the old place to the new one.
  trailRenderer->Clear();
  trailRenderer->SetEnabled(true);
}

void WeaponController::ClearAndDisableTrail() {
  if (!trailRenderer) return;
  trailRenderer->Clear();
  trailRenderer->SetEnabled(false);
}

void WeaponController::ShowBlade(bool show) {
  if (model) model->SetActive(show);
}

// A missing model reads as hidden, in step with ShowBlade, which does nothing then.
bool WeaponController::IsBladeShown() const { return model && model->activeSelf(); }
