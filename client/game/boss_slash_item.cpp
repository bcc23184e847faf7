// BossSlashItem: boss life hand-over, floating pieces, reward gate.
#include "client/game/boss_slash_item.h"

#include "client/config/config_manager.h"
#include "client/game/game_controller.h"
#include "client/game/topbar.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"

namespace {
// The reward appears a little above the boss, clear of its pieces.
constexpr float kRewardLift = 0.2f;
}  // namespace

void BossSlashItem::Update() {
  SlashItem::Update();
  if (trigger || sliced) return;
  // Pieces sit on the fragment layer and carry a Rigidbody, so they stop here and cannot hand the
  // boss life over again.
  if (gameObject()->layer() != kObstacleLayer || GetComponent<engine::Rigidbody>() != nullptr) return;
  const float ahead = transform()->position().z - GameController::GetMainCameraPosition().z;
  // The distance runs along z: a boss at 30 with the camera at 22 is 8 ahead. A boss already
  // behind the camera gives a negative value and passes as well.
  if (ahead > ConfigManager::GameConfig().fixitySlowlyDis) return;
  trigger = true;
  if (Topbar* hud = GameController::GetTopbar()) hud->SetBossLife(config.slashCount);
}

bool BossSlashItem::IsSliceSelf(const glm::vec3& a, const glm::vec3& b, const SlashPlane& plane) {
  WeaponEffect(a, b, plane);
  return true;
}

void BossSlashItem::OnRewarded() {
  Topbar* hud = GameController::GetTopbar();
  // The base reward runs only when the topbar accepts the decrease; without a topbar nothing is
  // paid.
  if (hud == nullptr || !hud->DecreaseBossLife(config.slashCount)) return;
  SlashItem::OnRewarded();
}

glm::vec3 BossSlashItem::GetRewardPosition() const {
  return transform()->position() + glm::vec3(0.0f, kRewardLift, 0.0f);
}

void BossSlashItem::AddHullComponents(engine::GameObject* piece, const glm::vec3& direction) {
  engine::Transform* whole = transform();
  if (whole->parent() != nullptr) {
    piece->transform()->SetPositionAndRotation(whole->position(), whole->rotation());
    piece->transform()->SetLocalScale(whole->parent()->localScale());
  }
  piece->SetLayer(kFragmentLayer);
  // A piece is a BossSlashItem with the same config, so its own cuts meet the same reward gate.
  auto* item = piece->AddComponent<BossSlashItem>();
  item->inValidTime = kPiecePause;
  item->linePainter = linePainter;
  item->material = material;
  item->config = config;
  piece->AddComponent<engine::MeshCollider>()->SetConvex(true);
  auto* body = piece->AddComponent<engine::Rigidbody>();
  body->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
  body->SetUseGravity(false);
  // A velocity change ignores mass, so large and small pieces drift alike. Dropping z adds no
  // motion towards or away from the camera, and with gravity off the pieces float.
  body->AddForce(glm::vec3(direction.x, direction.y, 0.0f) * kPieceDrift, engine::ForceMode::VelocityChange);
  if (Topbar* hud = GameController::GetTopbar()) hud->AddBossLifeFragment(piece);
}
