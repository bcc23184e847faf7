// FlyerGroupController: counting and completion of a group of flyers.
#include "client/game/flyer_group_controller.h"

#include "client/game/flyer_slash_item.h"
#include "engine/core/object_ops.h"

void FlyerGroupController::InitItems() {
  engine::Ref<FlyerController> self(this);
  for (const auto& member : flyers) {
    if (!member) continue;
    if (auto* item = member->GetComponent<FlyerSlashItem>()) {
      item->SlashCallback = [self](int32_t id) {
        if (self) self->OnSlashed(id);
      };
    }
  }
}

// A group counts each member's cut; it completes only when all members are gone.
void FlyerGroupController::OnSlashed(int32_t id) { SlashSomeone(id); }

bool FlyerGroupController::AllMembersGone() const {
  for (const auto& member : flyers) {
    // A member cut this frame is destroyed at the frame's end; it already counts as gone.
    if (member && !member->IsDestroyPending()) return false;
  }
  return true;
}

void FlyerGroupController::Update() {
  if (gameObject()->IsDestroyPending()) return;
  if (!UpdateFlight()) return;
  if (AllMembersGone()) Finish();
}

void FlyerGroupController::OnCloned(const engine::CloneMap& map) {
  FlyerController::OnCloned(map);
  for (auto& member : flyers) map.Remap(member);
}
