// The icons of rewards and collection items. One per game scene, reached as Instance.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "client/config/collection_type.h"
#include "client/config/reward_config.h"
#include "engine/ui/sprite.h"

struct CollectionSprite {
  CollectionType type = CollectionType::None;
  engine::SpriteRef sprite;
};

class SpriteManager {
 public:
  std::vector<CollectionSprite> collectionSprites;
  engine::SpriteRef moneySprite;
  engine::SpriteRef goldenMoneySprite;
  engine::SpriteRef chipsSprite;

  // The drawn art registered under the sprite's name when there is some, else the sprite
  // itself (a stand-in the renderer generates).
  static engine::SpriteRef Art(const engine::SpriteRef& sprite);
  // The first entry's sprite for this type, or nothing.
  engine::SpriteRef GetCollectionSprite(CollectionType type) const;
  // The chips sprite for a Chips reward, the money sprite for a Money reward, else nothing.
  engine::SpriteRef GetSprite(const RewardConfig& reward) const;

  // Reads <catalogue>/sprites.json; throws CatalogueError when it is malformed.
  static std::shared_ptr<SpriteManager> Load(const std::filesystem::path& catalogueFolder);

  // The scene's sprite manager; null when the scene made none.
  static SpriteManager* Instance();
  // The game scene sets its own when it is created (and null when it ends).
  static void SetInstance(std::shared_ptr<SpriteManager> manager);
};
