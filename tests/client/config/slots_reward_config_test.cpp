/*
 * Checks how the slots table picks the next prize and how collection sets are counted. The table
 * first walks a list of fixed prizes by the player's spin count, then draws from weighted entries.
 * The player's money selects the weight column, and daily limits take entries out of the draw. All
 * player state comes through a PlayerCounters object, so the tests steer the table by swapping or
 * presetting those counters.
 */
#include "client/config/slots_reward_config.h"

#include <gtest/gtest.h>

#include <map>

#include "client/config/collections_redeem_config.h"
#include "client/config/game_config.h"
#include "engine/core/random.h"

namespace {

// Counters that remember, so the table's bookkeeping can be observed.
class CountingCounters : public PlayerCounters {
 public:
  float money = 0;
  std::int32_t spins = 0;
  std::map<std::int32_t, std::int32_t> today;
  std::map<std::int32_t, std::int32_t> owned;

  float GetMoney() override { return money; }
  std::int32_t GetSlotsTimes() override { return spins; }
  void IncreaseSlotsTimes() override { ++spins; }
  // Reading through `operator[]` adds a zero entry, so a key in `today` shows that the table asked
  // about that id, even if it counted nothing.
  std::int32_t GetTodaySlotsLimit(std::int32_t id) override { return today[id]; }
  void IncreaseTodaySlotsLimit(std::int32_t id) override { ++today[id]; }
  std::int32_t GetCollectionCount(std::int32_t type) override { return owned[type]; }
};

// Fills the weight columns of the lowest and highest money bands, the two these tests draw from. A
// limit of 0 means no daily limit.
SlotsConfigPtr Entry(std::int32_t id, RewardType type, float amount, std::int32_t limit, std::int32_t tenWeight,
                     std::int32_t lastWeight = 0) {
  auto c = std::make_shared<SlotsConfig>();
  c->id = id;
  c->rewardType = static_cast<std::int32_t>(type);
  c->rewardAmount = amount;
  c->limit = limit;
  c->weights.ten = tenWeight;
  c->weights.ninetyfive = lastWeight;
  return c;
}

GameConfig Bands() {
  GameConfig g;
  g.limit1 = 10, g.limit2 = 40, g.limit3 = 60, g.limit4 = 70, g.limit5 = 80, g.limit6 = 90, g.limit7 = 95;
  return g;
}

// A threshold belongs to the band above it: 9.99 is below 10 and stays in the first band, while
// exactly 10 moves on to the second. From 95 up, no threshold is left and the last band applies.
TEST(GameConfigTest, MoneyBandFirstThresholdAboveTheMoney) {
  const GameConfig g = Bands();
  const struct {
    float money;
    MoneyBand band;
  } cases[] = {{0, MoneyBand::ten},          {9.99f, MoneyBand::ten},       {10, MoneyBand::ten_40},
               {59, MoneyBand::forty_60},    {94.9f, MoneyBand::ninety_95}, {95, MoneyBand::ninetyfive},
               {1e6f, MoneyBand::ninetyfive}};
  for (const auto& c : cases) EXPECT_EQ(g.GetMoneyBand(c.money), c.band) << c.money;
}

class SlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Random::Seed(99);
    // In the lowest band entries 1 and 2 share the draw 60 to 40. In the highest band entry 3
    // holds all the weight.
    table.configs = {Entry(1, RewardType::Chips, 200, 0, 60, 0), Entry(2, RewardType::Money, 0.5f, 2, 40, 0),
                     Entry(3, RewardType::Money, 5, 0, 0, 100)};
  }
  SlotsRewardConfig table;
  GameConfig game = Bands();
};

TEST_F(SlotsTest, StatelessCountersRepeatTheFirstFixedPrizeWithoutDrawing) {
  table.baseConfigs = {std::make_shared<RewardConfig>(RewardType::Money, 0.3f),
                       std::make_shared<RewardConfig>(RewardType::Chips, 500),
                       std::make_shared<RewardConfig>(RewardType::Money, 0.5f)};
  // The plain base class does not remember spins, so each call looks like the player's first one
  // and gets the first fixed prize again.
  PlayerCounters stateless;
  for (int i = 0; i < 5; ++i) {
    const RewardConfigPtr prize = table.GetNextSlotsRewardConfig(game, stateless);
    ASSERT_TRUE(prize);
    EXPECT_TRUE(prize->Equals(table.baseConfigs[0].get()));
    EXPECT_NE(prize.get(), table.baseConfigs[0].get());  // a copy, never the table's record
  }
}

// Spin counts 0 and 1 index the two fixed prizes, and count 2 is past the list and falls through
// to the draw. The calls depend on their order, as each one advances the counter.
TEST_F(SlotsTest, CountedSpinsWalkTheFixedPrizesThenDraw) {
  table.baseConfigs = {std::make_shared<RewardConfig>(RewardType::Money, 0.3f),
                       std::make_shared<RewardConfig>(RewardType::Chips, 500)};
  CountingCounters counters;
  EXPECT_EQ(table.GetNextSlotsRewardConfig(game, counters)->rewardAmount, 0.3f);
  EXPECT_EQ(table.GetNextSlotsRewardConfig(game, counters)->rewardAmount, 500);
  const RewardConfigPtr drawn = table.GetNextSlotsRewardConfig(game, counters);
  EXPECT_EQ(counters.spins, 3);
  // Entry 3 weighs 0 in the first band, so a draw at money 0 is entry 1 or 2.
  EXPECT_NE(drawn->rewardAmount, 5);
  // A drawn prize is a plain reward, without the entry's weights and limit.
  EXPECT_EQ(dynamic_cast<SlotsConfig*>(drawn.get()), nullptr);
}

TEST_F(SlotsTest, DailyLimitRemovesAnEntryFromTheDraw) {
  // There are no fixed prizes here, so all 200 spins are draws. Once entry 2 has won twice, entry
  // 1 is the only one left with weight in this band.
  CountingCounters counters;
  int limited = 0;
  for (int i = 0; i < 200; ++i)
    if (table.GetNextSlotsRewardConfig(game, counters)->rewardAmount == 0.5f) ++limited;
  EXPECT_EQ(limited, 2);  // at most `limit` wins a day
  EXPECT_EQ(counters.today[2], 2);
  EXPECT_EQ(counters.today.count(1), 0u);  // unlimited entries keep no day count
  EXPECT_EQ(counters.spins, 200);
}

TEST_F(SlotsTest, TheMoneyBandPicksTheWeightColumn) {
  CountingCounters counters;
  // 99 is past the last threshold of 95, so the last column applies and entry 3, with 100 against
  // 0 and 0, wins each spin.
  counters.money = 99;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(table.GetNextSlotsRewardConfig(game, counters)->rewardAmount, 5);
}

TEST_F(SlotsTest, AllWeightsZeroPaysTheLastEntry) {
  // With a total weight of 0 there is nothing to draw from, and the last entry is the fallback
  // even though its limit of 1 is reached.
  table.configs = {Entry(1, RewardType::Chips, 200, 0, 0), Entry(2, RewardType::Money, 0.5f, 1, 0)};
  CountingCounters counters;
  counters.today[2] = 1;  // used up today, and still the prize
  EXPECT_EQ(table.GetNextSlotsRewardConfig(game, counters)->rewardAmount, 0.5f);
}

TEST_F(SlotsTest, EmptyTableGivesNothing) {
  // Neither fixed prizes nor entries exist, so the result is null and callers have to check for
  // it.
  SlotsRewardConfig empty;
  PlayerCounters stateless;
  EXPECT_EQ(empty.GetNextSlotsRewardConfig(game, stateless), nullptr);
}

TEST(CollectionsRedeemTest, CountsSetsOwnedInFull) {
  CollectionsRedeemConfig table;
  table.configs = {
      {{{CollectionType::Apple, 2}, {CollectionType::Banana, 1}}, nullptr},
      {{}, nullptr},  // no items: never reached, even with nothing owned
      {{{CollectionType::Gold, 3}}, nullptr},
  };
  CountingCounters counters;
  EXPECT_EQ(table.GetCollectionsReachCount(counters), 0);
  // Exactly two apples and one banana complete the first set. A set counts only when each of its
  // items is owned in the required number.
  counters.owned[1009] = 2;
  counters.owned[1010] = 1;
  EXPECT_EQ(table.GetCollectionsReachCount(counters), 1);
  // Two of the three needed gold items do not count, while four do: the requirement is a minimum,
  // not an exact match.
  counters.owned[1005] = 2;
  EXPECT_EQ(table.GetCollectionsReachCount(counters), 1);
  counters.owned[1005] = 4;
  EXPECT_EQ(table.GetCollectionsReachCount(counters), 2);
}

}  // namespace
