/*
 * Checks the rules by which player records turn configuration into amounts and choices. The red
 * packet tests build on one another: RpfSwitch picks a multiple from a threshold table, RpfBean
 * applies it to a worth and clamps the chips, and Balance chooses between such a rule and its
 * fixed amounts. The remaining tests cover the fallback between ad unit lists, the search for the
 * next day change, and the comparing and copying of items.
 */
#include "client/net/wire/player_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "client/net/wire/config_bean.h"

namespace {

// Each inner list is a pair of threshold and multiple, and the order of the pairs matters because
// GetMultiple takes the first one satisfied.
wire::Ptr<RpfSwitch> Switch(const char* operation, std::vector<std::vector<float>> options) {
  auto s = std::make_shared<RpfSwitch>();
  s->operation = operation;
  s->options = std::move(options);
  return s;
}

struct MultipleCase {
  const char* operation;
  float worth;
  float expected;
};

class RpfSwitchTest : public ::testing::TestWithParam<MultipleCase> {};

// "ge_worth_0_01": the operation in letters, then the worth, so a case's name says what it tries.
std::string CaseName(const ::testing::TestParamInfo<MultipleCase>& info) {
  const std::string op = info.param.operation;
  const std::string word = op == ">" ? "gt" : op == ">=" ? "ge" : op == "<" ? "lt" : op == "<=" ? "le"
                         : op == "==" ? "eq" : op.empty() ? "none" : "other";
  char worth[32];
  // Six significant digits are enough to print 0.01f as 0.01 instead of its longer exact value.
  std::snprintf(worth, sizeof worth, "%g", info.param.worth);
  std::string name = word + "_worth_" + worth;
  // googletest names may not contain dots or minus signs, so 0.01 becomes 0_01.
  for (char& c : name) {
    if (c == '.' || c == '-') c = '_';
  }
  return name;
}

TEST_P(RpfSwitchTest, FirstSatisfiedThresholdGivesTheMultiple) {
  const auto& c = GetParam();
  // Pairs are tried from the front as worth, operation, threshold. For ">" and 0.01, the test 0.01
  // > 0.01 fails and 0.01 > 0.005 holds, giving 3; a worth of 0 exceeds none of them and gives 0.
  const auto s = Switch(c.operation, {{0.01f, 2}, {0.005f, 3}, {0.0f, 4}});
  EXPECT_FLOAT_EQ(s->GetMultiple(c.worth), c.expected) << c.operation << " " << c.worth;
}

INSTANTIATE_TEST_SUITE_P(Cases, RpfSwitchTest,
                         ::testing::Values(MultipleCase{">", 0.02f, 2}, MultipleCase{">", 0.01f, 3},
                                           MultipleCase{">", 0.0f, 0}, MultipleCase{">=", 0.01f, 2},
                                           MultipleCase{">=", 0.0f, 4}, MultipleCase{"<", 0.001f, 2},
                                           MultipleCase{"<=", 0.01f, 2}, MultipleCase{"<", 0.5f, 0},
                                           // Any other operation answers the first pair at once.
                                           MultipleCase{"==", 0.5f, 2}, MultipleCase{"", 0.0f, 2}),
                         CaseName);

TEST(RpfSwitchTest, FewerThanTwoPairsGiveZero) {
  // The worth of 1.0 would satisfy the threshold 0.5, yet a table with a single pair is not
  // consulted.
  EXPECT_FLOAT_EQ(Switch(">=", {{0.5f, 2.0f}})->GetMultiple(1.0f), 0);
  EXPECT_FLOAT_EQ(Switch(">=", {})->GetMultiple(1.0f), 0);
  RpfSwitch none;
  EXPECT_FLOAT_EQ(none.GetMultiple(1.0f), 0);
}

TEST(RpfBeanTest, ChipsByType) {
  RpfBean single;
  single.type = "float";
  single.value = 7;
  single.switchs = Switch(">=", {{0.5f, 2.0f}});
  // One pair means multiple 0, so a "float" packet falls to min.
  EXPECT_EQ(single.GetChips(1.0f, 10, 500), 10);

  RpfBean fixMin;
  fixMin.type = "fix_min";
  fixMin.value = 300;
  // The second pair is there to reach the minimum of two; the first is already satisfied, so its 5
  // is not used.
  fixMin.switchs = Switch(">=", {{0.0f, 1.0f}, {-1.0f, 5.0f}});
  // 0.01 yuan at multiple 1 is 100 chips, inside [10, 500]; the fixed 300 is larger.
  EXPECT_EQ(fixMin.GetChips(0.01f, 10, 500), 300);
  fixMin.value = 50;
  // With the fixed value lowered to 50, the computed 100 wins: "fix_min" takes the larger of the
  // two.
  EXPECT_EQ(fixMin.GetChips(0.01f, 10, 500), 100);

  RpfBean floating;
  floating.type = "float";
  // One yuan counts as 10000 chips. A worth of 0.0123 misses the 0.02 threshold and takes 1.5,
  // while 0.05 meets it and takes 3, so 500 becomes 1500.
  floating.switchs = Switch(">=", {{0.02f, 3.0f}, {0.0f, 1.5f}});
  EXPECT_EQ(floating.GetChips(0.0123f, 0, 1000), 185);   // ceil(123 * 1.5)
  EXPECT_EQ(floating.GetChips(0.05f, 0, 1000), 1000);    // 1500 cut to max
  EXPECT_EQ(floating.GetChips(0.0001f, 20, 1000), 20);   // 2 raised to min
  // A huge worth with no upper bound must not overflow the chip count.
  EXPECT_EQ(floating.GetChips(1e9f, 0, std::numeric_limits<int32_t>::max()),
            std::numeric_limits<int32_t>::max());

  RpfBean plain;
  plain.type = "float";  // without a switch table the fixed value is used
  plain.value = 42;
  EXPECT_EQ(plain.GetChips(1.0f, 0, 100), 42);
  plain.type = "other";
  plain.switchs = Switch(">=", {{0.0f, 1.0f}, {0.0f, 1.0f}});
  // For this type the table is ignored: a multiple of 1 would give 10000 chips, cut to 100, but
  // the fixed 42 is returned.
  EXPECT_EQ(plain.GetChips(1.0f, 0, 100), 42);
}

TEST(BalanceTest, RedPacketChipsRules) {
  Balance balance;
  balance.rp_normal = 300;
  balance.rp_large = 3000;
  EXPECT_EQ(balance.GetNormalChips(0.5f, 1, 9999), 300);
  EXPECT_EQ(balance.GetLargeChips(0.5f, 1, 9999), 3000);
  EXPECT_EQ(balance.GetAdLevel(), 0);
  // Without ad2chips the two levels differ, 0 against 3; once ad2chips exists, the judging level
  // follows its ad_level, which starts at 0.
  EXPECT_EQ(balance.GetAdJudgeLevel(), 3);

  balance.ad2chips = std::make_shared<Ad2Chips>();
  // No large rule: the fixed large amount; ad level 0 with a rule: min.
  balance.ad2chips->rpf_normal = std::make_shared<RpfBean>();
  balance.ad2chips->rpf_normal->type = "float";
  balance.ad2chips->rpf_normal->switchs = Switch(">=", {{0.0f, 1.0f}, {0.0f, 1.0f}});
  EXPECT_EQ(balance.GetLargeChips(0.5f, 1, 9999), 3000);
  EXPECT_EQ(balance.GetNormalChips(0.5f, 7, 9999), 7);
  EXPECT_EQ(balance.GetAdJudgeLevel(), 0);

  // A level above 0 lets the rule's multiple apply, so a worth of 0.01 now gives 100 chips instead
  // of min.
  balance.ad2chips->ad_level = 1;
  balance.recent_worth = 0.02f;
  EXPECT_EQ(balance.GetNormalChips(0.01f, 0, 9999), 100);
  // No worth of its own: the player's recent worth stands in.
  EXPECT_EQ(balance.GetNormalChips(0, 0, 9999), 200);
  EXPECT_EQ(balance.GetNormalChips(-1, 0, 9999), 200);
}

TEST(AdUnitCustomTest, GroupFallsBackToDefaultList) {
  AdUnitCustom units;
  units.X = std::vector<std::string>{"u1", "u2"};
  units.A = std::vector<std::string>{"a1"};
  // The answer is the first entry of the chosen list.
  EXPECT_EQ(units.GetAdUnit("A"), "a1");
  EXPECT_EQ(units.GetAdUnit("B"), "u1");   // B missing: X
  EXPECT_EQ(units.GetAdUnit("Z"), "u1");   // unknown group: X
  units.B = std::vector<std::string>{};
  EXPECT_EQ(units.GetAdUnit("B"), "");     // B present but empty: nothing
  units.X = std::vector<std::string>{};
  EXPECT_EQ(units.GetAdUnit("C"), "");
}

TEST(ConfigRefreshTest, NextDayChangeAfterNow) {
  ConfigRefresh refresh;
  EXPECT_EQ(refresh.GetServerTodayEndTime(0), -1);
  // Left unsorted on purpose: the answer is the smallest time strictly after now, so 50 gives 100
  // although 300 is listed first, and 200 gives 300 rather than itself.
  refresh.login = std::vector<int64_t>{300, 100, 200};
  EXPECT_EQ(refresh.GetServerTodayEndTime(200), 300);
  EXPECT_EQ(refresh.GetServerTodayEndTime(50), 100);
  EXPECT_EQ(refresh.GetServerTodayEndTime(300), -1);
}

TEST(CashItemTest, OrdersByIdAndClonesAllFields) {
  CashItem a{.id = 3, .chips = 3000, .money = 0.3f, .daily_reset = 1, .surplus = 2};
  CashItem b{.id = 5};
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  const auto copy = a.Clone();
  EXPECT_EQ(copy->id, 3);
  EXPECT_EQ(copy->chips, 3000);
  EXPECT_FLOAT_EQ(copy->money, 0.3f);
  EXPECT_EQ(copy->daily_reset, 1);
  EXPECT_EQ(copy->surplus, 2);
  // Changing the copy must leave the source alone, which shows that Clone returns a separate item.
  copy->surplus = 9;
  EXPECT_EQ(a.surplus, 2);
}

TEST(RewardInfoTest, EqualByOrder) {
  RewardInfo a{.order = "3", .type = 1, .amount = 1};
  RewardInfo b{.order = "3", .type = 2, .amount = 5};
  RewardInfo c{.order = "4"};
  // Type and amount differ here; the order text alone decides equality, and a null argument is
  // simply unequal.
  EXPECT_TRUE(a.Equals(&b));
  EXPECT_FALSE(a.Equals(&c));
  EXPECT_FALSE(a.Equals(nullptr));
}

}  // namespace
