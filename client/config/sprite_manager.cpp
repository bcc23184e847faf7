/*
 * Looks up reward and collection icons and holds the shared manager. Lookups go through Art, which
 * replaces a generated sprite with atlas art of the same name if there is some.
 */
#include "client/config/sprite_manager.h"

#include "client/config/catalogue_reader.h"

namespace {

std::shared_ptr<SpriteManager>& Slot() {
  static std::shared_ptr<SpriteManager> instance;
  return instance;
}

}  // namespace

engine::SpriteRef SpriteManager::Art(const engine::SpriteRef& sprite) {
  // Searching backwards from index 0 can match only at the start, so this is a prefix test.
  if (!sprite || sprite->texture.rfind("generated:", 0) != 0) return sprite;
  // The catalogue's entry only describes a stand-in; drawn art of the same name wins.
  engine::SpriteRef art = engine::SpriteAtlas::Get(sprite->name);
  return art && art->texture.rfind("generated:", 0) != 0 ? art : sprite;
}

engine::SpriteRef SpriteManager::GetCollectionSprite(CollectionType type) const {
  for (const CollectionSprite& s : collectionSprites)
    if (s.type == type) return Art(s.sprite);
  return nullptr;
}

engine::SpriteRef SpriteManager::GetSprite(const RewardConfig& reward) const {
  if (reward.Is(RewardType::Chips)) return Art(chipsSprite);
  if (reward.Is(RewardType::Money)) return Art(moneySprite);
  return nullptr;
}

std::shared_ptr<SpriteManager> SpriteManager::Load(const std::filesystem::path& catalogueFolder) {
  return CatalogueReader::ReadSprites(catalogueFolder / "sprites.json");
}

SpriteManager* SpriteManager::Instance() { return Slot().get(); }

// The slot shares ownership, so a raw pointer from Instance may dangle once the manager is
// replaced.
void SpriteManager::SetInstance(std::shared_ptr<SpriteManager> manager) { Slot() = std::move(manager); }
