/*
 * Checks the random ranges and the weighted choice. The generator is shared state behind static
 * calls, so tests that draw seed it first, which makes the statistical bounds repeatable. Weighted
 * choice is tested in two parts: the mapping from a ticket to an index with exact cases, and the
 * full draw by its frequencies.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/random_tool.h"

namespace {

TEST(RandomTest, IntRangeIsHalfOpenAndCoversEveryValue) {
  engine::Random::Seed(7);
  std::array<int, 3> seen{};
  for (int i = 0; i < 3000; ++i) {
    const int v = RandomTool::Get(2, 5);
    ASSERT_GE(v, 2);
    ASSERT_LT(v, 5);
    ++seen[static_cast<size_t>(v - 2)];
  }
  // Three values share 3000 draws, about 1000 each, so 850 leaves room for chance but catches a
  // missing value.
  for (int count : seen) EXPECT_GT(count, 850);
  // An empty or reversed integer range returns its first argument.
  EXPECT_EQ(RandomTool::Get(5, 5), 5);
  EXPECT_EQ(RandomTool::Get(5, 1), 5);
}

TEST(RandomTest, SeedReplaysTheSameSequence) {
  engine::Random::Seed(123);
  std::vector<int> a;
  for (int i = 0; i < 10; ++i) a.push_back(engine::Random::Range(0, 1000000));
  engine::Random::Seed(123);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(engine::Random::Range(0, 1000000), a[static_cast<size_t>(i)]);
}

TEST(RandomTest, FloatRangeIsClosedAndOrderFree) {
  engine::Random::Seed(1);
  for (int i = 0; i < 1000; ++i) {
    // The bounds are given in reverse on purpose: the float version accepts either order, unlike
    // the integer one.
    const float v = engine::Random::Range(3.0f, -1.0f);
    ASSERT_GE(v, -1.0f);
    ASSERT_LE(v, 3.0f);
  }
  EXPECT_FLOAT_EQ(engine::Random::Range(2.0f, 2.0f), 2.0f);
}

TEST(RandomToolTest, TicketsMapToEntriesByRunningSum) {
  struct Case {
    std::vector<int32_t> weights;
    int64_t ticket;
    int32_t index;
  };
  const Case cases[] = {
      {{3, 0, 1}, 1, 0}, {{3, 0, 1}, 3, 0}, {{3, 0, 1}, 4, 2},
      {{0, 0, 0}, 1, 2},             // nothing qualifies: the last entry
      {{0, 5}, 1, 1},                // zero weight never drawn
      {{-2, 1}, 1, 1},               // negative weights: the last entry
      {{7}, 7, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RandomTool::IndexForTicket(c.weights, c.ticket), c.index)
        << "ticket " << c.ticket << " of " << c.weights.size() << " weights";
  }
  EXPECT_EQ(RandomTool::RandomWeight({0, 0, 0}), 2);
  // With no weights there is no last entry to fall back on, so the result is -1.
  EXPECT_EQ(RandomTool::RandomWeight(std::vector<int32_t>{}), -1);
}

TEST(RandomToolTest, WeightedDrawFollowsTheWeights) {
  engine::Random::Seed(99);
  std::array<int, 3> hits{};
  for (int i = 0; i < 40000; ++i) ++hits[static_cast<size_t>(RandomTool::RandomWeight({1, 0, 3}))];
  EXPECT_EQ(hits[1], 0);
  // The weights total 4, so index 0 should take 1/4 of the draws and index 2 should take 3/4.
  EXPECT_NEAR(hits[0] / 40000.0, 0.25, 0.015);
  EXPECT_NEAR(hits[2] / 40000.0, 0.75, 0.015);
}

TEST(RandomToolTest, HugeWeightsDoNotWrap) {
  // The sum is 4294967294, which does not fit in 32 signed bits, so the total has to be 64-bit.
  EXPECT_EQ(RandomTool::Total({INT_MAX, INT_MAX}), 2LL * INT_MAX);
  engine::Random::Seed(5);
  for (int i = 0; i < 100; ++i) {
    const int32_t idx = RandomTool::RandomWeight({INT_MAX, INT_MAX, 0});
    ASSERT_TRUE(idx == 0 || idx == 1);
  }
}

}  // namespace
