// CameraController: speed state and per-frame travel of the camera rig.
#include "client/game/camera_controller.h"

#include <algorithm>

#include "client/config/config_manager.h"
#include "engine/core/time.h"

namespace {
float NormalSpeed() { return ConfigManager::GameConfig().cameraNormalV; }
float SlowSpeed() { return ConfigManager::GameConfig().cameraSlowlyV; }
}  // namespace

void CameraController::Awake() { velocity = glm::vec3(0.0f, 0.0f, NormalSpeed()); }

void CameraController::Update() {
  if (moving) {
    // The cap drops the excess of a long frame instead of carrying it over: a 0.2 s stall moves
    // the rig by 0.05 s of travel.
    const float step = std::min(engine::Time::deltaTime(), kMaxStep);
    transform()->Translate(velocity * step, engine::Space::World);
  }
  // Zero means no return is pending; the countdown goes on while the rig is stopped.
  if (normalVTime > 0.0f) {
    normalVTime -= engine::Time::deltaTime();
    if (normalVTime <= 0.0f) SetNormalV();
  }
}

void CameraController::Slowly() {
  detection += 1;
  velocity = glm::vec3(0.0f, 0.0f, SlowSpeed());
  // Cancels a pending return, so a flyer arriving within the delay keeps the rig slow.
  normalVTime = 0.0f;
}

void CameraController::Quickly() {
  detection -= 1;
  if (detection <= 0) {
    detection = 0;
    normalVTime = kNormalSpeedDelay;
  }
}

void CameraController::SetNormalV() { velocity = glm::vec3(0.0f, 0.0f, NormalSpeed()); }
