/*
 * Checks the reward base type shared by several configs, and the collection codes. A reward is
 * compared, cloned and printed by its type and amount alone, whatever subclass holds it.
 */
#include "client/config/reward_config.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "client/config/boss_config.h"
#include "client/config/collection_type.h"
#include "client/config/flyer_config.h"

namespace {

TEST(RewardConfigTest, CloneOfASubclassIsAPlainReward) {
  BossConfig boss;
  boss.rewardType = 2;
  boss.rewardAmount = 30;
  boss.id = 1101;
  boss.slashCount = 12;
  // Called on the subclass, yet the result must carry only the reward part, so the cast below has
  // to fail.
  const RewardConfigPtr copy = boss.Clone();
  ASSERT_TRUE(copy);
  EXPECT_EQ(dynamic_cast<FixityConfig*>(copy.get()), nullptr);
  EXPECT_EQ(copy->rewardType, 2);
  EXPECT_EQ(copy->rewardAmount, 30);
  EXPECT_NE(copy.get(), static_cast<RewardConfig*>(&boss));
}

TEST(RewardConfigTest, EqualsComparesTypeAndAmountAcrossSubclasses) {
  RewardConfig money(RewardType::Money, 0.5f);
  FlyerConfig flyer;
  // The raw code 1 has to match RewardType::Money, and the flyer's own id must not affect the
  // comparison in either direction.
  flyer.rewardType = 1;
  flyer.rewardAmount = 0.5f;
  flyer.id = 1009;
  EXPECT_TRUE(money.Equals(&flyer));
  EXPECT_TRUE(flyer.Equals(&money));
  EXPECT_TRUE(money.Equals(&money));
  EXPECT_FALSE(money.Equals(nullptr));
  // The temporary clone lives until the end of the full expression, so the raw pointer is valid
  // during the call.
  EXPECT_FALSE(money.Equals(RewardConfig(RewardType::Money, 0.6f).Clone().get()));
  EXPECT_FALSE(money.Equals(RewardConfig(RewardType::Chips, 0.5f).Clone().get()));
}

TEST(RewardConfigTest, ToStringNamesTheType) {
  EXPECT_EQ(RewardConfig(RewardType::Money, 0.5f).ToString(), "rewardType=Money rewardAmount0.5");
  EXPECT_EQ(RewardConfig(RewardType::Chips, 300).ToString(), "rewardType=Chips rewardAmount300");
  EXPECT_EQ(RewardConfig(RewardType::None, 0).ToString(), "rewardType=None rewardAmount0");
  // A code without a reward name is printed as its number.
  EXPECT_EQ(RewardConfig(1009, 2).ToString(), "rewardType=1009 rewardAmount2");
}

TEST(CollectionTypeTest, CodesAndNames) {
  EXPECT_TRUE(IsCollectionType(1009));
  EXPECT_TRUE(IsCollectionType(1104));
  EXPECT_FALSE(IsCollectionType(0));
  EXPECT_FALSE(IsCollectionType(kRedPacketId));
  EXPECT_FALSE(IsCollectionType(1020));
  EXPECT_EQ(CollectionTypeName(1101).value_or(""), "Pig");
  EXPECT_EQ(CollectionTypeName(0).value_or(""), "None");
  EXPECT_FALSE(CollectionTypeName(1001).has_value());
  // Every code stays distinct modulo 1000: the saved collection tally keys on that.
  std::set<int> mods;
  for (CollectionType t : kAllCollectionTypes) mods.insert(static_cast<int>(t) % 1000);
  // A set drops duplicates, so equal sizes mean that no two codes share a remainder.
  EXPECT_EQ(mods.size(), std::size(kAllCollectionTypes));
}

}  // namespace
