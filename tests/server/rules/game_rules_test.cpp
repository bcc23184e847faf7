/*
 * Drives the game rules directly, with no server or store in between. The development rules text
 * is parsed into a configuration and handed to GameRules, whose calls change a PlayerState in
 * place and answer an Outcome with a code and payments. Time and the random generator are passed
 * in by the tests, so they can name exact seconds and repeat the same draws. Within a test the
 * state carries over from call to call, so the order of the calls is part of what is checked. The
 * text forms that feed the rules (rules JSON, cut maps, saved player state) are tested for what
 * they accept and how they read back.
 */
#include "server/rules/game_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace server {
namespace {

// Answers null when the text does not parse. The failure is recorded with EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value, so a caller that dereferences
// the result has to check it first.
std::shared_ptr<RulesConfig> DevelopmentRules() {
  std::string error;
  auto rules = ParseRules(DevelopmentRulesText(), &error);
  EXPECT_TRUE(rules) << error;
  return rules;
}

// cd 600 s, at most 5 refilled lives (the development rules).
constexpr std::int64_t kNow = 1766448000;

TEST(GameRulesTest, DevelopmentRulesHoldTogether) {
  auto rules = DevelopmentRules();
  // Stops here on null, since the next line dereferences the rules.
  ASSERT_TRUE(rules);
  EXPECT_TRUE(ValidateRules(*rules).empty());
}

// Each case makes one edit to otherwise valid rules. The edited text must still parse, because
// these are faults of meaning that ValidateRules has to find, not faults of shape that ParseRules
// refuses.
TEST(GameRulesTest, ValidationNamesEachFault) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> breakIt;
    // A part of the expected message, usually the path of the faulty entry, so the rest of the
    // wording may change freely.
    const char* fault;
  };
  // The edits are relative to the development rules, so changing those can break a case. For
  // example, pushing one more wheel weight expects a complaint about order 7, which holds only
  // while the rules have six weights and six items.
  const Case cases[] = {
      {"life without cd", [](auto& j) { j["config"]["life"]["cd"] = 0; }, "config.life"},
      {"group of a path the catalogue lacks", [](auto& j) { j["config"]["item_group"]["99"] = {{"1009", 1}}; },
       "config.item_group.99"},
      {"path without items", [](auto& j) { j["catalogue"]["flyer_paths"].push_back(77); }, "flyer path 77"},
      {"unknown item", [](auto& j) { j["config"]["item_group"]["1"] = {{"4242", 1}}; }, "config.item_group.1.4242"},
      {"bands without an open end", [](auto& j) { j["levels"]["rp_normal"] = {{{"below", 100}, {"min", 1}, {"max", 2}}}; },
       "levels.rp_normal"},
      {"ad2chips group without a rule", [](auto& j) { j["accounts"]["abtests"]["ad2chips"] = {"A", "C"}; }, "ad2chips.C"},
      {"missing test", [](auto& j) { j["accounts"]["abtests"].erase("cost_life"); }, "accounts.abtests.cost_life"},
      {"window longer than the memory", [](auto& j) { j["clock"]["timestamp_window_seconds"] = 200000; },
       "clock.timestamp_window_seconds"},
      {"missing section", [](auto& j) { j["config"].erase("task"); }, "config.task"},
      {"small target paying nothing", [](auto& j) { j["online_small"]["chips"] = {100, 0}; }, "online_small.chips"},
      {"one-off tier without its count", [](auto& j) { j["cash"]["lifetime_counts"].erase("502"); },
       "cash.lifetime_counts: no count for tier 502"},
      {"sign-in bounds crossed", [](auto& j) { j["sign"]["min_chips"] = 5000; }, "sign: needs"},
      {"wheel order without an item", [](auto& j) { j["spin"]["weights"].push_back(1); }, "no item of order 7"},
      {"wheel never landing", [](auto& j) { j["spin"]["weights"] = {0, 0, 0, 0, 0, 0}; }, "spin.weights"},
      {"rank ranges overlapping", [](auto& j) { j["rank"]["point"][1]["first"] = 1; }, "rank.point"},
      {"rank range running backwards", [](auto& j) { j["rank"]["invite"][0] = {{"first", 3}, {"last", 2}, {"amount", 1}}; },
       "rank.invite"},
      {"rank reward below 0", [](auto& j) { j["rank"]["invite"][3]["amount"] = -0.5; }, "rank.invite"},
      {"rank pages of no rows", [](auto& j) { j["rank"]["per_page"] = 0; }, "rank: per_page"},
      {"exchange order the client cannot send", [](auto& j) { j["config"]["redeem"]["01"] = j["config"]["redeem"]["1"]; },
       "config.redeem.01"},
      {"exchange order that is no number", [](auto& j) { j["config"]["redeem"]["a"] = j["config"]["redeem"]["1"]; },
       "config.redeem.a"},
      {"milestone cash not a number", [](auto& j) { j["custom_sign"]["milestones"][0]["cash"] = "lots"; },
       "custom_sign.milestones"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed afresh for each case, so one edit never leaks into the next.
    auto json = nlohmann::json::parse(DevelopmentRulesText());
    c.breakIt(json);
    std::string error;
    auto rules = ParseRules(json.dump(), &error);
    ASSERT_TRUE(rules) << error;
    auto faults = ValidateRules(*rules);
    bool named = false;
    // Searches all the faults, since one edit may raise several and their order is not part of the
    // check.
    for (const auto& f : faults) named |= f.find(c.fault) != std::string::npos;
    EXPECT_TRUE(named) << (faults.empty() ? "no fault" : faults.front());
  }
}

// Faults of shape stop at the parser: JSON that breaks off, text where an object belongs, and text
// where a number belongs. A null result is the refusal, and the error string carries the reason.
TEST(GameRulesTest, MalformedRulesTextIsRefused) {
  std::string error;
  EXPECT_FALSE(ParseRules("{", &error));
  EXPECT_FALSE(ParseRules(R"({"config": {"life": "lots"}})", &error));
  EXPECT_FALSE(ParseRules(R"({"lives": {"daily_ads": "five"}, "config": {}})", &error));
  EXPECT_FALSE(error.empty());
}

// Refilled lives are the whole 600 s periods since lifeTimestamp, capped at 5, and extra lives
// come on top of the cap. 1900 s gives 3 and one extra makes 4; 4000 s would give 6, is cut to 5,
// and the extra makes 6. A timestamp in the future (-50 s) counts as no refill, not as a negative
// number.
TEST(GameRulesTest, LivesRefillByCdUpToMaxPlusExtra) {
  GameRules rules(DevelopmentRules());
  struct Case {
    std::int64_t elapsed;
    int extra;
    int lives;
  } cases[] = {{1900, 1, 4}, {4000, 1, 6}, {4000, 0, 5}, {599, 0, 0}, {600, 0, 1}, {0, 2, 2}, {-50, 0, 0}};
  for (const auto& c : cases) {
    PlayerState state;
    state.lifeTimestamp = kNow - c.elapsed;
    state.lifeExtra = c.extra;
    EXPECT_EQ(rules.Lives(state, kNow), c.lives) << c.elapsed << " s, extra " << c.extra;
  }
}

// A refilled life is paid for by moving lifeTimestamp forward, so the seconds already waited for
// the next life survive. From 1900 s (3 lives) one period is taken, leaving 1300 s, which is 2
// lives and 100 s of progress. A full bar is first cut to its 5 periods: 5000 s counts as 3000 s,
// and the start leaves 2400 s, or 4 lives. Without that cut, the surplus time would hide the
// spending.
TEST(GameRulesTest, StartSpendsOneLifeKeepingTheRefillUnderway) {
  GameRules rules(DevelopmentRules());
  struct Case {
    const char* name;
    std::int64_t elapsed;
    int extra;
    std::string costLife;
    int code;
    int livesAfter;
    std::int64_t elapsedAfter;  // refill clock after the start
  } cases[] = {
      {"full bar: the clock starts now", 5000, 0, "A", codes::kOk, 4, 2400},
      {"refilling: the part of the next life stays", 1900, 0, "A", codes::kOk, 2, 1300},
      {"only an extra life", 100, 1, "A", codes::kOk, 0, 100},
      {"no life", 100, 0, "A", codes::kNoLife, 0, 100},
      {"group B of cost_life spends nothing", 100, 0, "B", codes::kOk, 0, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerState state;
    state.abtest["cost_life"] = c.costLife;
    state.lifeTimestamp = kNow - c.elapsed;
    state.lifeExtra = c.extra;
    Outcome outcome = rules.StartLevel(state, kNow);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(rules.Lives(state, kNow), c.livesAfter);
    // Shows where the life came from: an extra life, a refusal and group B must all leave the
    // refill clock at its 100 s.
    EXPECT_EQ(kNow - state.lifeTimestamp, c.elapsedAfter);
    // A refused start must not mark the level as started, or the next attempt would pass as the
    // free second start.
    EXPECT_EQ(state.game.start, c.code == codes::kOk ? 1 : 0);
  }
  // A second start of the same level is free.
  PlayerState state;
  state.abtest["cost_life"] = "A";
  state.lifeTimestamp = kNow - 5000;
  ASSERT_TRUE(rules.StartLevel(state, kNow).ok());
  ASSERT_TRUE(rules.StartLevel(state, kNow).ok());
  EXPECT_EQ(rules.Lives(state, kNow), 4);
}

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Narrows the rules to a level whose contents are known, so the tests can state exact amounts
    // and scores.
    auto json = nlohmann::json::parse(DevelopmentRulesText());
    // One known level: paths 1 (three apples and a red packet) and 6 (two strawberries and a
    // large red packet); one fixity, placement 5 (a pig and a red packet).
    json["levels"]["flyer_groups"] = {{"first", 2}, {"every_levels", 1}, {"max", 2}, {"from_level", 1}};
    json["levels"]["fixities"] = {{"first", 1}, {"every_levels", 1}, {"max", 1}, {"from_level", 1}};
    json["levels"]["first_level_red_packet"] = false;
    // The catalogue offers one path and one placement, so the fixity drawn for the level is known
    // without being set by hand. Path 6 is left out of the catalogue but keeps its item group,
    // because the state below refers to it.
    json["catalogue"]["flyer_paths"] = {1};
    json["catalogue"]["fixity_placements"] = {5};
    json["config"]["item_group"] = {{"1", {{"1009", 3}, {"1002", 1}}}, {"6", {{"1016", 2}, {"1001", 1}}}};
    json["config"]["item_group_fixed"] = {{"5", {{"1101", 1}, {"1002", 1}}}};
    std::string error;
    config = ParseRules(json.dump(), &error);
    ASSERT_TRUE(config) << error;
    rules = std::make_unique<GameRules>(config);
    // NewPlayer draws a level of its own, so the known groups and amounts must be written after
    // it. The drawn fixity is kept.
    state = rules->NewPlayer(kNow, rng);
    state.game.orders = {1, 6};
    state.game.rpNormal = {300, 200};  // path 1's packet, then the fixity's
    state.game.rpLarge = {900};
    state.game.start = 1;
  }
  // Takes the level from the state at the moment of the call. A report built before the level
  // clears keeps the old level number, while one built afterwards would belong to the next level;
  // the late reports in the tests therefore write level 1 out.
  PlayReport Report(std::int32_t position, CutMap cut, std::int32_t fixedPosition = 0, CutMap fixed = {}) {
    return {state.game.level, position, fixedPosition, std::move(cut), std::move(fixed)};
  }
  std::shared_ptr<RulesConfig> config;
  std::unique_ptr<GameRules> rules;
  // A fixed seed, so a failure repeats on the next run.
  std::mt19937_64 rng{7};
  PlayerState state;
};

TEST_F(PlayTest, EachPositionPaysOnceAndTheLevelAdvancesWhenAllAreReported) {
  // The second argument follows the chips paid so far through these tests: 0, then 300, then 300 +
  // 900 = 1200.
  Outcome first = rules->Play(state, 0, Report(1, {{1, {{1009, 3}, {1002, 1}}}}), rng);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.total(), 300);
  EXPECT_EQ(state.scoreValue, 30);  // three apples at 10
  // The next report carries the first group again: it is not paid twice.
  Outcome second = rules->Play(state, 300, Report(2, {{1, {{1009, 3}, {1002, 1}}}, {2, {{1001, 1}}}}), rng);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.total(), 900);
  EXPECT_EQ(state.game.level, 1);  // the fixity is still to come
  // The cut map of the flying groups is empty here: groups credited by earlier reports need not be
  // repeated. The level clears because position 2 and fixity position 1 now cover both groups and
  // the one fixity.
  Outcome last = rules->Play(state, 1200, Report(2, {}, 1, {{1, {{1101, 1}, {1002, 1}}}}), rng);
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last.total(), 200);
  EXPECT_EQ(state.clearedLevel, 1);
  EXPECT_EQ(state.game.level, 2);
  EXPECT_EQ(state.game.start, 0);
  EXPECT_EQ(state.scoreValue, 70);  // plus the pig at 40
  // A report of level 1 that crossed the final one on the wire changes nothing.
  PlayReport late{1, 1, 0, {{1, {{1009, 3}}}}, {}};
  Outcome crossed = rules->Play(state, 1400, late, rng);
  EXPECT_TRUE(crossed.ok());
  EXPECT_EQ(crossed.total(), 0);
  EXPECT_EQ(state.game.level, 2);
}

TEST_F(PlayTest, CumulativeReportsPayTheSameInAnyOrderAndWhenRepeated) {
  // The client's three reports of the level, each holding everything before it; the network
  // may deliver them in any order, and a retry or a copy may deliver one twice.
  const std::vector<PlayReport> made = {
      Report(1, {{1, {{1009, 3}, {1002, 1}}}}),
      Report(2, {{1, {{1009, 3}, {1002, 1}}}, {2, {{1001, 1}}}}),
      Report(2, {{1, {{1009, 3}, {1002, 1}}}, {2, {{1001, 1}}}}, 1, {{1, {{1101, 1}, {1002, 1}}}}),
  };
  // Restored before each sequence, since playing a sequence moves the state on to level 2.
  const PlayerState fresh = state;
  // Must start sorted, because next_permutation stops after the last ordering and would skip those
  // before the starting one. With report 2 in twice this gives 4! / 2 = 12 distinct sequences.
  std::vector<size_t> order = {0, 1, 2, 2};
  do {
    state = fresh;
    std::int64_t paid = 0;
    for (size_t i : order) {
      Outcome outcome = rules->Play(state, paid, made[i], rng);
      ASSERT_TRUE(outcome.ok());
      paid += outcome.total();
    }
    const std::string sequence = std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]) +
                                 std::to_string(order[3]);
    EXPECT_EQ(paid, 300 + 900 + 200) << sequence;
    EXPECT_EQ(state.scoreValue, 70) << sequence;
    EXPECT_EQ(state.clearedLevel, 1) << sequence;
    EXPECT_EQ(state.game.level, 2) << sequence;
  } while (std::next_permutation(order.begin(), order.end()));
}

// A level clears by the positions reached, not by the groups credited, so a group may still be
// owed when the next level begins. The rules have to remember the cleared level's groups and red
// packets to settle it.
TEST_F(PlayTest, AGroupReportedAfterItsLevelClearedIsPaidOnceAgainstThatLevel) {
  // The second group and the fixity clear the level while the first group is still flying.
  Outcome clearing = rules->Play(state, 0, Report(2, {{2, {{1001, 1}}}}, 1, {{1, {{1101, 1}, {1002, 1}}}}), rng);
  ASSERT_TRUE(clearing.ok());
  // Red packets are taken from the list in the order they are paid, not by the place they belong
  // to: the fixity arrives first and gets the 300, which leaves the 200 for the late group.
  EXPECT_EQ(clearing.total(), 900 + 300);
  ASSERT_EQ(state.game.level, 2);
  // Noted before the late report, to show that its red packet is not drawn from the new level's
  // list.
  const std::int32_t nextLevelRpUsed = state.game.rpNormalUsed;

  PlayReport late{1, 2, 1, {{2, {{1001, 1}}}, {1, {{1009, 3}, {1002, 1}}}}, {{1, {{1101, 1}, {1002, 1}}}}};
  Outcome paid = rules->Play(state, 1200, late, rng);
  ASSERT_TRUE(paid.ok());
  EXPECT_EQ(paid.total(), 200);  // the cleared level's next red packet
  EXPECT_EQ(state.scoreValue, 40 + 30);
  EXPECT_EQ(state.game.level, 2);
  EXPECT_EQ(state.game.rpNormalUsed, nextLevelRpUsed) << "the next level's red packets stay unpaid";

  Outcome again = rules->Play(state, 1400, late, rng);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.total(), 0);
  // A cleared level's reports are still checked against what its groups held: four apples from a
  // group of three are refused, even though that group is already credited.
  PlayReport impossible{1, 2, 1, {{1, {{1009, 4}}}}, {}};
  EXPECT_EQ(rules->Play(state, 1400, impossible, rng).code, codes::kImpossibleCut);
}

// A report is checked as a whole before anything is paid. In the last case group 1's red packet
// would be worth 300, but group 2 holds no normal red packet, so neither is credited.
TEST_F(PlayTest, ImpossibleReportsAreRefusedWithoutPayingAnyPart) {
  struct Case {
    const char* name;
    PlayReport report;
  } cases[] = {
      {"position past the count", {1, 3, 0, {}, {}}},
      {"fixity position past the count", {1, 1, 2, {}, {}}},
      {"cut of a group that is not in the level", {1, 2, 0, {{3, {{1009, 1}}}}, {}}},
      {"more cuts than the group holds", {1, 1, 0, {{1, {{1009, 4}}}}, {}}},
      {"an item the group does not hold", {1, 1, 0, {{1, {{1019, 1}}}}, {}}},
      {"a good group beside an impossible one", {1, 2, 0, {{1, {{1002, 1}}}, {2, {{1002, 1}}}}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerState before = state;
    Outcome outcome = rules->Play(state, 0, c.report, rng);
    EXPECT_EQ(outcome.code, codes::kImpossibleCut);
    EXPECT_TRUE(outcome.payments.empty());
    // Compares the whole serialized state, so a refusal that left a mark in some field other than
    // the score or the level would show too.
    EXPECT_EQ(SerializeState(state), SerializeState(before));
  }
}

// Two groups hold a normal red packet each, but the list has one amount: the first cut gets 300
// and the second gets 0. The report still succeeds, since running out of amounts is no fault of
// the player's.
TEST_F(PlayTest, RedPacketsBeyondTheListPayNothing) {
  state.game.rpNormal = {300};
  state.game.orders = {1, 1};
  Outcome outcome = rules->Play(state, 0, Report(2, {{1, {{1002, 1}}}, {2, {{1002, 1}}}}), rng);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.total(), 300);
}

// The amounts are drawn when the level is made, so their number must match the red packets in its
// groups and fixities. A shorter list would leave a packet unpaid, as the test above shows.
TEST(GameRulesTest, LevelsGrowAndHoldTheRedPacketsTheirGroupsHold) {
  auto config = DevelopmentRules();
  GameRules rules(config);
  std::mt19937_64 rng(42);
  struct Case {
    // The fixity number is compared for equality, so it is the exact count expected at that level
    // and not an upper bound.
    int level, groups, maxFixities;
  } cases[] = {{1, 4, 0}, {2, 4, 1}, {3, 5, 1}, {7, 7, 2}, {100, 12, 3}};
  for (const auto& c : cases) {
    PlayerState state;
    rules.NewLevel(state, c.level, 0, rng);
    EXPECT_EQ(static_cast<int>(state.game.orders.size()), c.groups) << "level " << c.level;
    EXPECT_EQ(static_cast<int>(state.game.fixedOrders.size()), c.maxFixities) << "level " << c.level;
    int normal = 0, large = 0;
    // Returns nothing because ASSERT_TRUE needs a void function; a null group ends this call, not
    // the test.
    auto count = [&](const wire::OrderedMap<std::int32_t>* items) {
      ASSERT_TRUE(items);
      if (items->count("1002")) normal += items->at("1002");
      if (items->count("1001")) large += items->at("1001");
    };
    for (int order : state.game.orders) count(config->FlyerItems(order));
    for (int order : state.game.fixedOrders) count(config->FixityItems(order));
    EXPECT_EQ(static_cast<int>(state.game.rpNormal.size()), normal);
    EXPECT_EQ(static_cast<int>(state.game.rpLarge.size()), large);
    for (int amount : state.game.rpNormal) EXPECT_TRUE(amount >= 200 && amount <= 500) << amount;
  }
}

TEST(GameRulesTest, DayNumbersFollowTheRulesTimeZone) {
  GameRules rules(DevelopmentRules());  // UTC+8
  EXPECT_EQ(rules.DayNumber(1766419199), 20251222);  // 23:59:59 in Beijing
  EXPECT_EQ(rules.DayNumber(1766419200), 20251223);
  // Asked exactly at a midnight, it answers the following ones: the instant given is not counted
  // as a change still to come.
  auto changes = rules.DayChanges(1766419200, 2);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0], 1766419200 + 86400);
  EXPECT_EQ(changes[1], 1766419200 + 2 * 86400);
}

TEST(GameRulesTest, DailyCountersResetOnTheNextServerDay) {
  auto config = DevelopmentRules();
  GameRules rules(config);
  PlayerState state;
  state.day = rules.DayNumber(kNow);
  state.videosToday = config->dailyVideos;
  EXPECT_EQ(rules.PacketNormal(state, 0.1f).code, codes::kNoVideosLeft);
  // PacketNormal is given no time, so it cannot notice a new day itself. Touch has to run first,
  // or yesterday's used-up allowance would still refuse the video.
  rules.Touch(state, kNow + 86400);
  EXPECT_EQ(state.videosToday, 0);
  EXPECT_EQ(state.dayCount, 2);
  EXPECT_TRUE(rules.PacketNormal(state, 0.1f).ok());
}

TEST(GameRulesTest, RedPacketChipsFollowTheAd2ChipsGroup) {
  auto config = DevelopmentRules();
  GameRules rules(config);
  PlayerState a, b;
  a.abtest["ad2chips"] = "A";
  b.abtest["ad2chips"] = "B";
  // Group A: 0.2 yuan at multiple 1.0 = 2000 chips, 0.01 yuan at 0.8 = 80 (within 50..2000);
  // group B's ad_level 0 pays the minimum.
  EXPECT_EQ(rules.NormalChips(a, 0.2f), 2000);
  EXPECT_EQ(rules.NormalChips(a, 0.01f), 80);
  EXPECT_EQ(rules.NormalChips(b, 0.2f), 50);
  // Without a worth, the player's recent worth stands in.
  a.recentWorth = 0.01f;
  EXPECT_EQ(rules.NormalChips(a, 0), 80);
}

// Positions count from 1, so "0" and "-1" are refused, the latter even with no items under it.
// Item ids must be numbers in text, and counts must be JSON integers: 1.5 and "2" are refused, not
// rounded or converted.
TEST(GameRulesTest, CutMapTextIsParsedStrictly) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{R"({"1":{"1009":2,"1002":1},"2":{"1010":1}})", true},
               {"{}", true},
               {"", true},
               {R"({"0":{"1009":1}})", false},
               {R"({"-1":{}})", false},
               {R"({"1":{"1009":1.5}})", false},
               {R"({"1":{"x":1}})", false},
               {R"({"1":[1]})", false},
               {R"([])", false},
               {R"({"1":{"1009":"2"}})", false},
               {"not json", false}};
  for (const auto& c : cases) {
    CutMap map;
    EXPECT_EQ(ParseCutMap(c.text, map), c.ok) << c.text;
  }
}

}  // namespace
}  // namespace server

namespace server {
namespace {

// The values are picked to catch a hand-written JSON writer: characters that need escaping, text
// outside ASCII, a negative number, a float and an empty list.
TEST(PlayerStateTest, FastWriterAgreesWithTheGeneralOneAndReadsBack) {
  PlayerState state;
  state.country = "C\"N\\\n";
  state.nickname = "测试玩家";
  state.abtest = {{"ad2chips", "A"}, {"cost_life", "B"}};
  state.lifeTimestamp = -5;
  // 2^53 - 1, the top of the range in which a double holds every integer exactly; a detour through
  // floating point beyond it could change the value.
  state.verificationSeed = (1LL << 53) - 1;
  state.recentWorth = 0.3f;
  state.game.orders = {1, 2, 48};
  state.game.rpNormal = {};
  state.game.creditedFixed = {3};
  const std::string fast = SerializeState(state);
  // Compared as parsed JSON, so the two writers may differ in spacing or key order but not in
  // content.
  EXPECT_EQ(nlohmann::json::parse(fast), nlohmann::json::parse(SerializeStateGeneric(state)));
  PlayerState back;
  ASSERT_TRUE(ParseState(fast, back));
  // Writing the restored state again must give the same bytes, which covers every field the writer
  // puts out without comparing them one by one.
  EXPECT_EQ(SerializeState(back), fast);
}

}  // namespace
}  // namespace server
