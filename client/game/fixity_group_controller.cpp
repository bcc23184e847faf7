// FixityGroupController: counting, stopping and completion of a group of fixities.
#include "client/game/fixity_group_controller.h"

#include "client/game/fixity_slash_item.h"
#include "engine/core/object_ops.h"

void FixityGroupController::InitItems() {
  // Members call the group's OnSlashed, not a controller of their own, so their cuts gather in one
  // map.
  engine::Ref<FixityController> self(this);
  for (const auto& member : fixities) {
    if (!member) continue;
    if (auto* item = member->GetComponent<FixitySlashItem>()) {
      item->SlashCallback = [self](int32_t id) {
        if (self) self->OnSlashed(id);
      };
    }
  }
}

// Leaves out Complete, since the first cut would otherwise send the report without the later ones.
void FixityGroupController::OnSlashed(int32_t id) { SlashSomeone(id); }

void FixityGroupController::OnTrigger() {
  if (stop) StopCamera();
}

void FixityGroupController::Update() {
  if (gameObject()->IsDestroyPending()) return;
  if (!UpdateFixity()) return;
  // A group that has not stopped the camera waits for UpdateFixity to finish it on passing.
  if (!stopCamera) return;
  for (const auto& member : fixities) {
    if (member && !member->IsDestroyPending()) return;
  }
  Finish();
}

void FixityGroupController::OnCloned(const engine::CloneMap& map) {
  FixityController::OnCloned(map);
  for (auto& member : fixities) map.Remap(member);
}
