/*
 * Checks how a level is built from a record of flyer and fixity orders plus a small pool of
 * template records. The fixture reseeds the random generator and refills the pool before each
 * test. Record and AddFixities shape the input, GenerateLevelConfig turns it into sections, and
 * ExpectFlyers and ExpectClosing compare the result. Flyer placement follows from the order index
 * alone, so it is checked exactly. Roads and the sections that receive fixities are drawn at
 * random, so those tests check ranges, repeat over many seeds or count outcomes.
 */
#include "client/config/random_config.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace {

// A pool of six paths (ids 1..6, flying models 101..106) and three placements (ids 1..3,
// standing models 201..203), so every placed copy shows which order it came from.
class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed makes the random roads and fixity sections repeat from run to run, whichever
    // tests ran before.
    engine::Random::Seed(20261223);
    for (int id = 1; id <= 6; ++id) {
      auto d = std::make_shared<FlyerData>();
      d->id = id;
      d->flyerId = 100 + id;
      d->location = 99;  // the generator must overwrite it
      d->time = 2;
      pool.flyers.push_back(d);
    }
    for (int id = 1; id <= 3; ++id) {
      auto d = std::make_shared<FixityData>();
      d->id = id;
      d->fixityId = 200 + id;
      d->location = 99;
      // Offsets 0.1, 0.2 and 0.3 differ per record, so a test can tell that a placed copy carried
      // over the fields the generator does not set.
      d->xOffset = 0.1f * static_cast<float>(id);
      pool.fixities.push_back(d);
    }
  }

  // `position` is the number of orders already played, so the default 0 leaves every order to be
  // placed.
  static Game Record(std::vector<std::int32_t> orders, std::int32_t position = 0) {
    Game g;
    g.orders = std::move(orders);
    g.position = position;
    return g;
  }
  // Fixities carry their own orders and their own played count, independent of the flyer ones. A
  // Game straight from Record has none until this is called.
  static void AddFixities(Game& g, std::vector<std::int32_t> orders, std::int32_t position) {
    g.fixities = std::make_shared<Fixed>();
    g.fixities->orders = std::move(orders);
    g.fixities->position = position;
  }

  // The flyer sections only (every section but the closing one).
  static std::vector<SubsectionConfigPtr> FlyerSections(const LevelConfig& level) {
    // Needs at least the closing section, since `end() - 1` is undefined on an empty vector. The
    // result shares the sections with the level and does not copy them.
    return {level.subsectionConfigs.begin(), level.subsectionConfigs.end() - 1};
  }

  // The closing section has road 1 and no lists at all, which differs from an ordinary section
  // whose flyer list exists but is empty. A failed ASSERT here leaves this helper only, and the
  // calling test goes on.
  static void ExpectClosing(const LevelConfig& level) {
    ASSERT_FALSE(level.subsectionConfigs.empty());
    const SubsectionConfig& closing = *level.subsectionConfigs.back();
    EXPECT_EQ(closing.id, -1);
    EXPECT_EQ(closing.roadId, 1);
    EXPECT_FALSE(closing.flyers.has_value());
    EXPECT_FALSE(closing.fixities.has_value());
  }

  RandomConfig pool;
};

// What one placed flyer must show: 100 plus its order, its order index plus one, and location 3
// for the first slot of a section or 8 for the second.
struct Slot {
  std::int32_t flyerId;
  std::int32_t position;
  float location;
};

// An empty `expected` still demands that the list exists. The size is asserted before the loop so
// that indexing cannot run past the end of the section's list.
void ExpectFlyers(const SubsectionConfig& section, const std::vector<Slot>& expected) {
  ASSERT_TRUE(section.flyers.has_value());
  ASSERT_EQ(section.flyers->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const FlyerData& d = *(*section.flyers)[i];
    EXPECT_EQ(d.flyerId, expected[i].flyerId) << "slot " << i;
    EXPECT_EQ(d.position, expected[i].position) << "slot " << i;
    EXPECT_EQ(d.location, expected[i].location) << "slot " << i;
  }
}

TEST_F(GeneratorTest, OneOrderMakesOneSectionAndTheClosingOne) {
  const LevelConfigPtr level = pool.GenerateLevelConfig(Record({4}));
  ASSERT_TRUE(level);
  EXPECT_EQ(level->id, -1);
  // The length is not the section count: one order gives 2 sections and length 3, five orders give
  // 4 sections and length 5.
  EXPECT_EQ(level->length, 3);
  ASSERT_EQ(level->subsectionConfigs.size(), 2u);
  const SubsectionConfig& s = *level->subsectionConfigs[0];
  EXPECT_EQ(s.id, -1);
  EXPECT_GE(s.roadId, 2);
  EXPECT_LE(s.roadId, 4);
  ExpectFlyers(s, {{104, 1, 3}});
  EXPECT_FALSE(s.fixities.has_value());
  ExpectClosing(*level);
}

TEST_F(GeneratorTest, FiveOrdersLeaveTheThirdSectionWithSlotAOnly) {
  const LevelConfigPtr level = pool.GenerateLevelConfig(Record({1, 2, 3, 4, 5}));
  ASSERT_TRUE(level);
  EXPECT_EQ(level->length, 5);
  ASSERT_EQ(level->subsectionConfigs.size(), 4u);
  // Order index i goes to section i / 2, slot i % 2. Index 3 (order 4) is therefore section 1,
  // second slot, and index 4 (order 5) is alone in section 2.
  ExpectFlyers(*level->subsectionConfigs[0], {{101, 1, 3}, {102, 2, 8}});
  ExpectFlyers(*level->subsectionConfigs[1], {{103, 3, 3}, {104, 4, 8}});
  ExpectFlyers(*level->subsectionConfigs[2], {{105, 5, 3}});
  ExpectClosing(*level);
}

TEST_F(GeneratorTest, PositionSkipsTheOrdersAlreadyPlayed) {
  // Three of six orders were played: section 0 keeps its road but no flyer, section 1 only
  // slot B (order index 3, reported as position 4), section 2 both.
  const LevelConfigPtr level = pool.GenerateLevelConfig(Record({1, 2, 3, 4, 5, 6}, 3));
  ASSERT_TRUE(level);
  ASSERT_EQ(level->subsectionConfigs.size(), 4u);
  ExpectFlyers(*level->subsectionConfigs[0], {});
  EXPECT_GE(level->subsectionConfigs[0]->roadId, 2);
  ExpectFlyers(*level->subsectionConfigs[1], {{104, 4, 8}});
  ExpectFlyers(*level->subsectionConfigs[2], {{105, 5, 3}, {106, 6, 8}});
  ExpectClosing(*level);
}

TEST_F(GeneratorTest, OrdersWithoutAPathLeaveTheirSlotEmptyButKeepTheirIndex) {
  // Orders 0, -3 and 77 match no id in the pool. Order 2 sits at index 3, so it must still land in
  // section 1's second slot with position 4 instead of moving up into a gap.
  const LevelConfigPtr level = pool.GenerateLevelConfig(Record({0, -3, 77, 2}));
  ASSERT_TRUE(level);
  ASSERT_EQ(level->subsectionConfigs.size(), 3u);
  ExpectFlyers(*level->subsectionConfigs[0], {});
  ExpectFlyers(*level->subsectionConfigs[1], {{102, 4, 8}});
}

TEST_F(GeneratorTest, NoOrdersGiveNoLevelAndLogTheError) {
  // A default Game, an empty order list and a null pointer must all end in a null level. The
  // capture is created before the calls, and it is searched once for all three together.
  engine::LogCapture log;
  EXPECT_EQ(pool.GenerateLevelConfig(Game{}), nullptr);
  EXPECT_EQ(pool.GenerateLevelConfig(Record({})), nullptr);
  EXPECT_EQ(pool.GenerateLevelConfig(std::shared_ptr<const Game>()), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Server game orders is null"));
}

TEST_F(GeneratorTest, PlacedRecordsAreCopiesAndThePoolNeverChanges) {
  // The same order twice must give two separate records, because each gets its own position. A
  // shared record would show position 2 in both slots.
  const LevelConfigPtr level = pool.GenerateLevelConfig(Record({1, 1}));
  ASSERT_TRUE(level);
  const auto& flyers = *level->subsectionConfigs[0]->flyers;
  ASSERT_EQ(flyers.size(), 2u);
  EXPECT_NE(flyers[0].get(), flyers[1].get());
  EXPECT_NE(flyers[0].get(), pool.flyers[0].get());
  EXPECT_EQ(flyers[0]->position, 1);
  EXPECT_EQ(flyers[1]->position, 2);
  EXPECT_EQ(pool.flyers[0]->position, 0);
  EXPECT_EQ(pool.flyers[0]->location, 99);
  // Lookups are by id, first match wins, and never hand out the pool's own record.
  auto twin = std::make_shared<FlyerData>(*pool.flyers[0]);
  // The twin keeps id 1 but stands at the end of the pool, so a lookup returning 999 would mean
  // that the later record won.
  twin->flyerId = 999;
  pool.flyers.push_back(twin);
  EXPECT_EQ(pool.GetFlyerData(1)->flyerId, 101);
  EXPECT_EQ(pool.GetFlyerData(0), nullptr);
  EXPECT_EQ(pool.GetFixityData(-1), nullptr);
}

TEST_F(GeneratorTest, FixityPositionEqualToTheCountMarksNoSection) {
  Game g = Record({1, 2, 3, 4});
  // Both fixity orders count as played, so nothing remains to place and no section gets even an
  // empty fixity list.
  AddFixities(g, {1, 2}, 2);
  const LevelConfigPtr level = pool.GenerateLevelConfig(g);
  ASSERT_TRUE(level);
  for (const auto& s : level->subsectionConfigs) EXPECT_FALSE(s->fixities.has_value());
}

TEST_F(GeneratorTest, MoreFixityOrdersThanSectionsPlaceOnlyTheFirstRemaining) {
  // Orders 1 and 2 remain but there is one flyer section, so whatever the seed draws, order 1 must
  // take it. Its index is 1, hence position 2.
  for (int seed = 0; seed < 20; ++seed) {
    engine::Random::Seed(static_cast<std::uint64_t>(seed));
    Game g = Record({1});
    AddFixities(g, {3, 1, 2}, 1);  // order 3 already played
    const LevelConfigPtr level = pool.GenerateLevelConfig(g);
    ASSERT_TRUE(level);
    const SubsectionConfig& s = *level->subsectionConfigs[0];
    ASSERT_TRUE(s.fixities.has_value());
    ASSERT_EQ(s.fixities->size(), 1u);
    EXPECT_EQ((*s.fixities)[0]->fixityId, 201);
    EXPECT_EQ((*s.fixities)[0]->position, 2);
    EXPECT_EQ((*s.fixities)[0]->location, 8);
    EXPECT_FLOAT_EQ((*s.fixities)[0]->xOffset, 0.1f);
  }
}

TEST_F(GeneratorTest, RemainingFixitiesGoToDistinctSectionsInOrder) {
  // Four sections, fixity orders [2, 3, 1] with one played: orders 3 and 1 land on two
  // different sections, the earlier section taking order 3 (position 2).
  std::map<int, int> firstSection;
  for (int seed = 0; seed < 400; ++seed) {
    engine::Random::Seed(static_cast<std::uint64_t>(seed));
    // Eight flyer orders at two per section give the four sections that the fixities are drawn
    // from.
    Game g = Record({1, 2, 3, 4, 5, 6, 1, 2});
    AddFixities(g, {2, 3, 1}, 1);
    const LevelConfigPtr level = pool.GenerateLevelConfig(g);
    ASSERT_TRUE(level);
    std::vector<std::pair<int, const FixityData*>> placed;
    const auto sections = FlyerSections(*level);
    for (std::size_t i = 0; i < sections.size(); ++i) {
      if (!sections[i]->fixities) continue;
      ASSERT_EQ(sections[i]->fixities->size(), 1u);
      // The raw pointer stays valid because `level` and `sections` keep the record alive until the
      // end of this round.
      placed.emplace_back(static_cast<int>(i), (*sections[i]->fixities)[0].get());
    }
    ASSERT_EQ(placed.size(), 2u) << "seed " << seed;
    EXPECT_LT(placed[0].first, placed[1].first);
    EXPECT_EQ(placed[0].second->fixityId, 203);
    EXPECT_EQ(placed[0].second->position, 2);
    EXPECT_EQ(placed[1].second->fixityId, 201);
    EXPECT_EQ(placed[1].second->position, 3);
    ++firstSection[placed[0].first];
  }
  // Two of four sections, each pair equally likely: the first marked section is 0 in 3/6 of
  // the pairs, 1 in 2/6, 2 in 1/6, and never 3.
  EXPECT_EQ(firstSection.count(3), 0u);
  // Out of 400 seeds, 3/6 gives 200, 2/6 about 133 and 1/6 about 67. The tolerances are roughly
  // four standard deviations, wide enough for chance but not for a biased draw.
  EXPECT_NEAR(firstSection[0], 200, 40);
  EXPECT_NEAR(firstSection[1], 133, 40);
  EXPECT_NEAR(firstSection[2], 67, 30);
}

TEST_F(GeneratorTest, OneFixityLandsOnEverySectionWithEqualChance) {
  std::array<int, 3> hits{};
  for (int seed = 0; seed < 900; ++seed) {
    engine::Random::Seed(static_cast<std::uint64_t>(seed));
    Game g = Record({1, 2, 3, 4, 5, 6});
    AddFixities(g, {1}, 0);
    const LevelConfigPtr level = pool.GenerateLevelConfig(g);
    ASSERT_TRUE(level);
    for (int i = 0; i < 3; ++i)
      if (level->subsectionConfigs[static_cast<std::size_t>(i)]->fixities) ++hits[static_cast<std::size_t>(i)];
  }
  // The sum proves that the single fixity was placed exactly once per level, and the loop below
  // that no section is favoured: 900 / 3 = 300 each.
  EXPECT_EQ(hits[0] + hits[1] + hits[2], 900);
  for (int h : hits) EXPECT_NEAR(h, 300, 60);
}

TEST_F(GeneratorTest, UnknownFixityOrderLeavesTheMarkedSectionEmpty) {
  Game g = Record({1, 2});
  // No fixity has id 42. The section is still marked, so its list exists and is empty, unlike an
  // unmarked section that has no list.
  AddFixities(g, {42}, 0);
  const LevelConfigPtr level = pool.GenerateLevelConfig(g);
  ASSERT_TRUE(level);
  ASSERT_TRUE(level->subsectionConfigs[0]->fixities.has_value());
  EXPECT_TRUE(level->subsectionConfigs[0]->fixities->empty());
}

TEST_F(GeneratorTest, NegativeFixityPositionCountsAsNonePlayed) {
  Game g = Record({1, 2});
  // A count of -4 must behave like 0: order 2 is still placed and reports position 1, its index
  // plus one, with no trace of the negative start.
  AddFixities(g, {2}, -4);
  const LevelConfigPtr level = pool.GenerateLevelConfig(g);
  ASSERT_TRUE(level);
  ASSERT_TRUE(level->subsectionConfigs[0]->fixities.has_value());
  ASSERT_EQ(level->subsectionConfigs[0]->fixities->size(), 1u);
  EXPECT_EQ((*level->subsectionConfigs[0]->fixities)[0]->position, 1);
}

TEST_F(GeneratorTest, OrdinaryRoadsAreDrawnFromTwoToFour) {
  std::map<int, int> roads;
  for (int round = 0; round < 50; ++round) {
    const LevelConfigPtr level = pool.GenerateLevelConfig(Record({1, 2, 3, 4, 5, 6}));
    // Six orders give three sections, so 50 rounds make 150 draws. The map is sorted, so three
    // keys with 2 lowest and 4 highest can only be 2, 3 and 4.
    for (const auto& s : FlyerSections(*level)) ++roads[s->roadId];
  }
  EXPECT_EQ(roads.size(), 3u);
  EXPECT_EQ(roads.begin()->first, 2);
  EXPECT_EQ(roads.rbegin()->first, 4);
}

}  // namespace
