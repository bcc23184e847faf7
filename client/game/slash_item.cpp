// SlashItem: stroke tracking, the stroke test, the cut and the pieces it leaves.
#include "client/game/slash_item.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "client/config/config_manager.h"
#include "client/game/destroy_self.h"
#include "client/game/game_controller.h"
#include "client/game/line_painter.h"
#include "client/game/weapon_controller.h"
#include "client/player/local_player.h"
#include "client/ui/audio_manager.h"
#include "client/ui/gain_hint.h"
#include "client/ui/messenger.h"
#include "client/game/topbar.h"
#include "client/ui/ui_manager.h"
#include "engine/core/camera.h"
#include "engine/core/layers.h"
#include "engine/core/object_ops.h"
#include "engine/core/random_tool.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/mesh/mesh_slicer.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/tweens.h"

engine::Ref<WeaponController> SlashItem::showing;

namespace {
constexpr const char* kAutoCutChanged = "autocut_changed";
// Half thickness of the box a stroke sweeps: a blade, not a slab.
constexpr float kStrokeHalfThickness = 0.001f;
constexpr float kPieceExplosionForce = 140.0f;
constexpr float kPieceExplosionRadius = 40.0f;
constexpr float kPieceLife = 2.0f;
constexpr float kLensDepth = 0.1f;

bool BelongsTo(const engine::Collider* collider, const engine::GameObject* object) {
  if (collider == nullptr || object == nullptr) return false;
  for (const engine::Transform* t = collider->transform(); t != nullptr; t = t->parent()) {
    if (t->gameObject() == object) return true;
  }
  return false;
}
}  // namespace

void SlashItem::Start() {
  if (gameObject()->layer() == kObstacleLayer) autoSlice = LocalPlayer::IsAutoCut();
  if (!material) material = GameController::GetMaterial();
  obstacleLayerMask = engine::LayerMask::GetMask({"Obstacle", "Fragment"});
  if (obstacleLayerMask == 0) {
    obstacleLayerMask = engine::LayerMask::MaskOf(kObstacleLayer) | engine::LayerMask::MaskOf(kFragmentLayer);
  }
  if (!linePainter) linePainter = GameController::GetLinePainter();
  Messenger::Register(kAutoCutChanged, this, &SlashItem::OnAutoCutChanged);
  registered_ = true;
}

void SlashItem::OnDestroy() {
  if (registered_) Messenger::UnRegister(kAutoCutChanged, this, &SlashItem::OnAutoCutChanged);
  registered_ = false;
}

void SlashItem::OnAutoCutChanged() { autoSlice = LocalPlayer::IsAutoCut(); }

float SlashItem::GetValideDis() const {
  const auto& config = ConfigManager::GameConfig();
  return std::max(config.flyerSlowlyDis, config.fixitySlowlyDis);
}

void SlashItem::Update() {
  if (sliced) return;
  if (inValidTime > 0.0f) {
    inValidTime -= engine::Time::deltaTime();
  } else if (linePainter && linePainter->mSlashing) {
    TrackFinger();
  } else {
    start.reset();
  }
  if (autoSlice && !sliced) TryAutoCut();
}

void SlashItem::TrackFinger() {
  if (engine::Input::touchCount() <= 0) return;
  engine::Camera* camera = engine::Camera::main();
  if (camera == nullptr) return;
  const float z = transform()->position().z;
  const float cameraZ = camera->transform()->position().z;
  const float c = z - cameraZ;
  const float g = z - (cameraZ + kLensDepth);
  if (c < 0.0f || g > GetValideDis()) return;

  const glm::vec2 screen = engine::Input::GetTouch(0).position;
  const glm::vec3 w = camera->ScreenToWorldPoint(glm::vec3(screen, c));
  if (start) {
    const float d = glm::length(glm::vec2(w.x - start->x, w.y - start->y));
    if (d <= minValidSlashDis) return;
    const glm::vec3 a = *start;
    start = w;
    TestSegment(a, w, d);
    return;
  }
  start = w;
}

void SlashItem::TryAutoCut() {
  if (gameObject()->layer() != kObstacleLayer) return;
  const glm::vec3 p = transform()->position();
  const float ahead = p.z - GameController::GetMainCameraPosition().z;
  if (ahead > GetValideDis() - kAutoCutMargin) return;
  const float a = glm::radians(static_cast<float>(RandomTool::Get(0, 360)));
  const float s = std::sin(a) * kAutoStroke;
  const float k = std::cos(a) * kAutoStroke;
  TestSegment(glm::vec3(p.x - s, p.y - k, p.z), glm::vec3(p.x + s, p.y + k, p.z), 2.0f * kAutoStroke);
}

void SlashItem::TestSegment(const glm::vec3& a, const glm::vec3& b, float d) {
  engine::Camera* camera = engine::Camera::main();
  if (camera == nullptr) return;
  const glm::vec3 centre = (a + b) * 0.5f;
  const glm::vec3 eye = camera->transform()->position();
  const glm::vec3 cross = glm::cross(b - a, eye - a);
  const float len = glm::length(cross);
  // A stroke pointing straight at the lens spans no plane.
  if (!(len > 0.0f)) return;
  const glm::vec3 n = cross / len;

  const glm::quat rotation = engine::Transform::LookRotation(glm::vec3(0.0f, 0.0f, 1.0f), n);
  const glm::vec3 halfExtents(d * 0.5f, kStrokeHalfThickness, zSlashDis);
  const auto hits = engine::Physics::OverlapBox(centre, halfExtents, rotation, obstacleLayerMask);
  const bool touched = std::any_of(hits.begin(), hits.end(),
                                   [this](const engine::Collider* c) { return BelongsTo(c, gameObject()); });
  if (!touched) return;

  const SlashPlane plane{centre, n};
  if (IsSliceSelf(a, b, plane)) {
    SliceSelf(centre, n);
  } else {
    AudioManager::PlayNotSlash();
  }
}

bool SlashItem::IsSliceSelf(const glm::vec3&, const glm::vec3&, const SlashPlane&) { return true; }

void SlashItem::SliceEffect() {
  if (GainHint* hint = GameController::GetGainHint()) hint->OtherHint(transform()->position());
}

void SlashItem::WeaponEffect(const glm::vec3& a, const glm::vec3& b, const SlashPlane& plane) {
  engine::GameObject* weapon = GameController::GetWeapon();
  if (weapon == nullptr) return;
  auto* controller = weapon->GetComponent<WeaponController>();
  engine::Transform* wt = weapon->transform();
  wt->SetLocalScale(glm::vec3(3.0f));

  if (showing && showing.Get() != controller) showing->ShowBlade(false);
  if (controller != nullptr) {
    controller->ShowBlade(true);
    showing = controller;
  }

  glm::vec3 up = a - b;
  if (glm::length(up) <= 0.0f) up = glm::vec3(0.0f, 1.0f, 0.0f);
  wt->SetRotation(engine::Transform::LookRotation(-plane.normal, up));
  wt->SetPosition(a);

  const float m = RandomTool::Get(5, 15) / 100.0f;
  const float t = RandomTool::Get(20, 30) / 100.0f;
  const float r = static_cast<float>(RandomTool::Get(40, 50));
  glm::vec3 towards = b - a;
  const float span = glm::length(towards);
  towards = span > 0.0f ? towards / span : glm::vec3(0.0f);

  // The swing belongs to the stroke the player sees, so it runs on unscaled time and
  // finishes even if a panel opens in the same frame.
  engine::Ref<WeaponController> ref(controller);
  if (controller != nullptr) controller->EnableTrail();
  engine::Tweens::Move(wt, a + towards * m, t)
      .SetEase(engine::Ease::Linear)
      .SetUpdate(true);
  const glm::vec3 e = wt->localEulerAngles();
  wt->SetLocalEulerAngles(glm::vec3(e.x, e.y, e.z + 45.0f));
  engine::Tweens::LocalRotate(wt, glm::vec3(e.x, e.y, e.z - r), t).SetEase(engine::Ease::Linear).SetUpdate(true);

  engine::Ref<engine::GameObject> weaponRef(weapon);
  engine::Scheduler::Current().Delay(t + 0.2, engine::TimeKind::Unscaled, [ref, weaponRef]() {
    if (!weaponRef) return;
    if (ref && showing == ref) showing.Reset();
    if (ref) ref->ShowBlade(false);
    GameController::RecoveryWeapon(weaponRef.Get());
  });
}

std::shared_ptr<engine::SlicedHull> SlashItem::SliceObject(const glm::vec3& point, const glm::vec3& normal) {
  return engine::MeshSlicer::Slice(gameObject(), point, normal, material);
}

void SlashItem::SliceSelf(const glm::vec3& point, const glm::vec3& normal) {
  if (sliced) return;
  std::shared_ptr<engine::SlicedHull> hull = SliceObject(point, normal);
  if (!hull) return;
  sliced = true;
  if (UIManager* ui = GameController::GetUIManager()) ui->HideGuide();
  if (Topbar* hud = GameController::GetTopbar()) hud->HitSlice();

  engine::GameObject* lower = hull->CreateLowerHull(gameObject(), material);
  engine::GameObject* upper = hull->CreateUpperHull(gameObject(), material);
  if (lower != nullptr) AddHullComponents(lower, -normal);
  if (upper != nullptr) AddHullComponents(upper, normal);

  ReportAndReward();
  engine::Destroy(gameObject());
}

void SlashItem::ReportAndReward() {
  const RewardConfig* config = GetRewardConfig();
  if (config != nullptr && SlashCallback) {
    if (const auto* flyer = dynamic_cast<const FlyerConfig*>(config)) {
      SlashCallback(flyer->id);
    } else if (const auto* fixity = dynamic_cast<const FixityConfig*>(config)) {
      SlashCallback(fixity->id);
    }
  }
  OnRewarded();
}

void SlashItem::PreparePiece(engine::GameObject* piece, float lifeSeconds) {
  engine::Transform* whole = transform();
  if (whole->parent() != nullptr) {
    piece->transform()->SetPositionAndRotation(whole->position(), whole->rotation());
    piece->transform()->SetLocalScale(whole->parent()->localScale());
  }
  piece->SetLayer(kFragmentLayer);
  auto* item = piece->AddComponent<SlashItem>();
  item->inValidTime = modelSlashInterval;
  item->linePainter = linePainter;
  item->material = material;
  auto* body = piece->AddComponent<engine::Rigidbody>();
  body->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
  piece->AddComponent<engine::MeshCollider>()->SetConvex(true);
  if (lifeSeconds > 0.0f) piece->AddComponent<DestroySelf>()->time = lifeSeconds;
}

void SlashItem::AddHullComponents(engine::GameObject* piece, const glm::vec3& direction) {
  PreparePiece(piece, kPieceLife);
  AddHullExplosiveForce(piece);
}

void SlashItem::AddHullExplosiveForce(engine::GameObject* piece) {
  if (auto* body = piece->GetComponent<engine::Rigidbody>()) {
    body->AddExplosionForce(kPieceExplosionForce, piece->transform()->position(), kPieceExplosionRadius);
  }
}

glm::vec3 SlashItem::GetRewardPosition() const { return transform()->position(); }

void SlashItem::OnRewarded() {
  const RewardConfig* config = GetRewardConfig();
  if (config == nullptr) return;
  RewardConfigPtr reward;
  if (const auto* flyer = dynamic_cast<const FlyerConfig*>(config)) {
    reward = LocalPlayer::GetRewardConfig(flyer->id);
  } else if (const auto* fixity = dynamic_cast<const FixityConfig*>(config)) {
    reward = LocalPlayer::GetRewardConfig(fixity->id);
  } else {
    reward = config->Clone();
  }
  if (!reward) return;
  AudioManager::PlaySlash();
  if (GainHint* hint = GameController::GetGainHint()) hint->Hint(*reward, GetRewardPosition());
  LocalPlayer::AddReward(reward.get());
}
