// FixityController: trigger, camera stop and report of one fixity.
#include "client/game/fixity_controller.h"

#include "client/config/config_manager.h"
#include "client/game/boss_slash_item.h"
#include "client/game/fixity_slash_item.h"
#include "client/game/game_controller.h"
#include "client/net/api_manager.h"
#include "engine/core/object_ops.h"

void FixityController::Start() { InitItems(); }

void FixityController::InitItems() {
  if (auto* item = GetComponent<FixitySlashItem>()) {
    // The callback holds a Ref, so a cut that arrives after the controller is gone is ignored.
    engine::Ref<FixityController> self(this);
    item->SlashCallback = [self](int32_t id) {
      if (self) self->OnSlashed(id);
    };
  }
}

void FixityController::OnSlashed(int32_t id) {
  // The cut has to be counted before Complete, because the report is sent there and goes out once.
  SlashSomeone(id);
  Complete();
}

void FixityController::SlashSomeone(int32_t id) {
  if (gameObject() == nullptr || gameObject()->IsDestroyed()) return;
  items[id] += 1;
}

void FixityController::Complete() {
  // A cut and the camera passing can both lead here; the flag lets the first one report.
  if (completed) return;
  completed = true;
  ApiManager::GamePlay(0, nullptr, fixityData.position, &items);
}

void FixityController::Finish() {
  Complete();
  engine::Destroy(gameObject());
}

void FixityController::OnTrigger() {
  bool stops = false;
  if (auto* item = GetComponent<FixitySlashItem>()) {
    stops = item->config.stop;
  } else {
    // Without a FixitySlashItem, the presence of a BossSlashItem decides, so the boss stops the
    // camera with no config flag.
    stops = GetComponent<BossSlashItem>() != nullptr;
  }
  if (stops) StopCamera();
}

void FixityController::StopCamera() {
  // Clearing the trigger makes the next frame stop the camera again while still in reach.
  trigger = false;
  stopCamera = true;
  GameController::CameraStopMove();
}

bool FixityController::UpdateFixity() {
  const float d = transform()->position().z - GameController::GetMainCameraPosition().z;
  // Distance is measured along z; at exactly zero the fixity already counts as passed.
  if (d > 0.0f && d <= ConfigManager::GameConfig().fixitySlowlyDis && !trigger) {
    trigger = true;
    OnTrigger();
  }
  if (d <= 0.0f) {
    Finish();
    // Tells an overriding Update that the object is on its way out and must not be finished again.
    return false;
  }
  return true;
}

void FixityController::Update() {
  if (gameObject()->IsDestroyPending()) return;
  UpdateFixity();
}

// The boss never lets the camera go; every other stop ends with its fixity.
void FixityController::OnDestroy() {
  if (stopCamera && GetComponent<BossSlashItem>() == nullptr) GameController::CameraStartMove();
}
