// FlyerSlashItem: direction and swipe-count rules of flyers.
#include "client/game/flyer_slash_item.h"

#include <string>

#include "client/config/config_manager.h"
#include "engine/core/object_ops.h"
#include "engine/ui/text.h"

void FlyerSlashItem::Start() {
  SlashItem::Start();
  ShowCount(config.slashCount);
}

void FlyerSlashItem::ShowCount(int32_t remaining) {
  if (!countText) return;
  if (auto* text = countText->GetComponentInChildren<engine::Text>(true)) text->SetText(std::to_string(remaining));
}

float FlyerSlashItem::GetValideDis() const { return ConfigManager::GameConfig().flyerSlowlyDis; }

bool FlyerSlashItem::IsSliceSelf(const glm::vec3& a, const glm::vec3& b, const SlashPlane& plane) {
  // Skips the direction test and the count, so slashCount stays as it was.
  if (autoSlice) {
    WeaponEffect(a, b, plane);
    return true;
  }
  if (config.IsDirectionRight(a, b)) {
    slashCount += 1;
    WeaponEffect(a, b, plane);
    // With three swipes required the text goes 3, 2, 1; the third swipe cuts without updating it.
    if (slashCount < config.slashCount && countText) ShowCount(config.slashCount - slashCount);
    inValidTime = kSwipePause;
    // A required count of zero or one cuts on the first accepted swipe.
    if (slashCount >= config.slashCount) return true;
  }
  // Reached by a swipe in a wrong direction and by an accepted one that still leaves swipes to go.
  SliceEffect();
  return false;
}

void FlyerSlashItem::OnCloned(const engine::CloneMap& map) {
  SlashItem::OnCloned(map);
  map.Remap(countText);
}
