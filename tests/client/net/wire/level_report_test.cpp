/*
 * Checks that LevelReport writes nested cut counts as compact JSON in the order keys were first
 * added, and that FromText restores them or gives nothing for text of the wrong shape.
 */
#include "client/net/wire/level_report.h"

#include <gtest/gtest.h>

namespace {

TEST(LevelReportTest, WritesPositionsAndItemsInFirstAddedOrder) {
  wire::LevelCuts cuts;
  EXPECT_EQ(wire::LevelReport::ToText(cuts), "{}");
  // Position 2 comes before 1, and 1009 before 1002, so sorted output would fail.
  cuts[2][1010] = 1;
  cuts[1][1009] = 2;
  cuts[1][1002] = 1;
  EXPECT_EQ(wire::LevelReport::ToText(cuts), R"({"2":{"1010":1},"1":{"1009":2,"1002":1}})");
  // Replacing a position's map keeps the position where it first appeared.
  cuts[2] = wire::ItemCuts{{1011, 3}};
  EXPECT_EQ(wire::LevelReport::ToText(cuts), R"({"2":{"1011":3},"1":{"1009":2,"1002":1}})");
  cuts[3] = {};
  EXPECT_EQ(wire::LevelReport::ToText(cuts), R"({"2":{"1011":3},"1":{"1009":2,"1002":1},"3":{}})");
}

TEST(LevelReportTest, ServerReadsTheTextBack) {
  const auto cuts = wire::LevelReport::FromText(R"({"1":{"1009":2,"1002":1},"2":{"1010":1}})");
  ASSERT_TRUE(cuts);
  EXPECT_EQ(cuts->at(1).at(1009), 2);
  EXPECT_EQ(cuts->at(2).at(1010), 1);
  EXPECT_EQ(wire::LevelReport::ToText(*cuts), R"({"1":{"1009":2,"1002":1},"2":{"1010":1}})");
  // Non-numeric keys, negative counts and fractions each reject the whole text.
  for (const char* text : {"", "[]", R"({"x":{}})", R"({"1":{"a":1}})", R"({"1":{"2":-1}})", R"({"1":{"2":1.5}})",
                           R"({"1":[1]})"}) {
    EXPECT_FALSE(wire::LevelReport::FromText(text)) << text;
  }
}

}  // namespace
