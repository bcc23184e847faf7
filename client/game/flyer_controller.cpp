// FlyerController: path, clock, camera hold and cut report of one flyer.
#include "client/game/flyer_controller.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "client/config/config_manager.h"
#include "client/game/flyer_slash_item.h"
#include "client/game/game_controller.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/ui/audio_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/core/time.h"
#include "engine/core/object_ops.h"

namespace {
// The guide step that teaches the first swipe at a flyer.
constexpr int32_t kFlyerGuideStep = 2;
// Hand guide height above the flyer, per unit of the flyer's scale.
constexpr float kGuideLift = 0.21f;
}  // namespace

void FlyerController::Start() {
  InitItems();
  // Sampled once, so later camera travel does not bend the path. With c.z at 20.1 and a created
  // offset of 15, p0.z is 35.1.
  const glm::vec3 c = GameController::GetMainCameraPosition();
  p0 = c + flyerData.created;
  p1 = c + flyerData.controlled;
  p2 = c + flyerData.destroyed;
  transform()->SetPosition(p0);
}

void FlyerController::InitItems() {
  if (auto* item = GetComponent<FlyerSlashItem>()) {
    engine::Ref<FlyerController> self(this);
    item->SlashCallback = [self](int32_t id) {
      if (self) self->OnSlashed(id);
    };
  }
}

void FlyerController::OnSlashed(int32_t id) {
  SlashSomeone(id);
  Complete();
}

void FlyerController::SlashSomeone(int32_t id) {
  if (gameObject() == nullptr || gameObject()->IsDestroyed()) return;
  items[id] += 1;
}

void FlyerController::Complete() {
  // A cut, the group's end and the end of the path can all lead here; the flag keeps it to one
  // report.
  if (completed) return;
  completed = true;
  ApiManager::GamePlay(flyerData.position, &items, 0, nullptr);
}

float FlyerController::GetTime() {
  float dt = std::min(engine::Time::deltaTime(), kMaxStep);
  // The cap comes before the slowdown: a 0.1 s frame becomes 0.05, and a ratio of 0.5 makes it
  // 0.025. The hold state is the one left by the previous frame.
  if (slowly) dt *= flyerData.decelerationRatio;
  time += dt;
  // A path without length is over at once rather than dividing by zero.
  if (!(flyerData.time > 0.0f)) return 1.0f;
  return std::min(time / flyerData.time, 1.0f);
}

void FlyerController::SetCurrentPosition(float t) {
  engine::Transform* tr = transform();
  switch (flyerData.flyWay) {
    case 2: {
      // Turns by the difference from the angle already covered. With angular 90, going from t 0.25
      // to 0.5 gives 45 - 22.5 = 22.5.
      const float step = t * flyerData.angular - lastAngular;
      lastAngular += step;
      tr->RotateAround(p1, flyerData.axis, step);
      const float len = glm::length(flyerData.axis);
      if (len > 0.0f) {
        // The steps of t add up to 1 over the path, so the total shift is axisDisplacement against
        // the axis, whatever the axis length.
        const glm::vec3 drift = (flyerData.axis / len) * (-flyerData.axisDisplacement) * (t - lastTime);
        tr->SetPosition(tr->position() + drift);
      }
      break;
    }
    case 1: {
      const float u = 1.0f - t;
      // Quadratic Bezier curve: p1 pulls the path without lying on it in general. At t = 0.5 the
      // weights are 0.25, 0.5 and 0.25.
      tr->SetPosition(u * u * p0 + 2.0f * t * u * p1 + t * t * p2);
      break;
    }
    default:
      tr->SetPosition((1.0f - t) * p0 + t * p2);
      break;
  }
}

bool FlyerController::UpdateFlight() {
  const float t = GetTime();
  SetCurrentPosition(t);
  SetCurrentRotate(t);
  // Must follow SetCurrentPosition, which needs the previous value for its drift step.
  lastTime = t;
  if (t >= 1.0f) {
    timeEnded = true;
    Finish();
    return false;
  }
  const float d = transform()->position().z - GameController::GetMainCameraPosition().z;
  // Beyond the reach neither branch runs, so a hold already taken stays until the flyer is passed
  // or destroyed.
  if (d > 0.0f && d <= ConfigManager::GameConfig().flyerSlowlyDis) {
    SetSlowly(true);
  } else if (d <= 0.0f) {
    SetSlowly(false);
  }
  return true;
}

void FlyerController::Update() {
  if (gameObject()->IsDestroyPending()) return;
  UpdateFlight();
}

void FlyerController::Finish() {
  Complete();
  engine::Destroy(gameObject());
}

void FlyerController::SetSlowly(bool on) {
  // Pairs one CameraSlowly with one CameraQuickly, which keeps the camera's count balanced; a
  // release without a hold does nothing.
  if (on == slowly) return;
  slowly = on;
  if (on) {
    AudioManager::PlayFlyerCome();
    GameController::CameraSlowly();
    if (!Player::IsGuide(kFlyerGuideStep)) {
      if (!LocalPlayer::IsAutoCut()) {
        const glm::vec3 p = transform()->position();
        if (UIManager* ui = GameController::GetUIManager()) {
          ui->ShowGuide(glm::vec3(p.x, p.y + kGuideLift * flyerData.scale, p.z));
        }
      }
      Player::SetGuide(kFlyerGuideStep);
    }
  } else {
    GameController::CameraQuickly();
  }
}

void FlyerController::OnDestroy() { SetSlowly(false); }
