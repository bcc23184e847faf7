// The catalogue's reward sprites are stand-ins; drawn art of the same name must win, or the
// renderer is asked to generate a picture for art it cannot generate and draws a blank.
#include <gtest/gtest.h>

#include "client/config/sprite_manager.h"

namespace {

engine::SpriteRef Described(const std::string& name) {
  engine::Sprite s;
  s.name = name;
  s.texture = "generated:" + name;
  return std::make_shared<const engine::Sprite>(s);
}

class SpriteManagerArtTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::SpriteAtlas::Clear(); }
  void TearDown() override { engine::SpriteAtlas::Clear(); }
};

TEST_F(SpriteManagerArtTest, DrawnArtOfTheSameNameReplacesTheCataloguesStandIn) {
  engine::Sprite art;
  art.name = "money";
  art.texture = "/atlas/ui_atlas.png";
  engine::SpriteAtlas::Add(art);

  SpriteManager manager;
  manager.moneySprite = Described("money");
  manager.chipsSprite = Described("chips");  // no art of that name: the stand-in stays
  manager.collectionSprites.push_back({static_cast<CollectionType>(1003), Described("money")});

  const RewardConfig money(RewardType::Money, 100), chips(RewardType::Chips, 1);
  ASSERT_TRUE(manager.GetSprite(money));
  EXPECT_EQ(manager.GetSprite(money)->texture, "/atlas/ui_atlas.png");
  EXPECT_EQ(manager.GetSprite(chips)->texture, "generated:chips");
  EXPECT_EQ(manager.GetCollectionSprite(static_cast<CollectionType>(1003))->texture, "/atlas/ui_atlas.png");
  EXPECT_EQ(SpriteManager::Art(nullptr), nullptr);
}

}  // namespace
