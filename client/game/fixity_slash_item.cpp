// FixitySlashItem: fixities accept every stroke.
#include "client/game/fixity_slash_item.h"

#include "client/config/config_manager.h"
#include "client/game/destroy_self.h"

// Shares the setting that FixityController uses as its trigger reach, so both change together.
float FixitySlashItem::GetValideDis() const { return ConfigManager::GameConfig().fixitySlowlyDis; }

bool FixitySlashItem::IsSliceSelf(const glm::vec3& a, const glm::vec3& b, const SlashPlane& plane) {
  WeaponEffect(a, b, plane);
  return true;
}

void FixitySlashItem::AddHullComponents(engine::GameObject* piece, const glm::vec3& direction) {
  SlashItem::AddHullComponents(piece, direction);
  // DestroySelf reads its time in Start, so the shorter life must be set before then.
  if (auto* timer = piece->GetComponent<DestroySelf>()) timer->time = kPieceLife;
}
