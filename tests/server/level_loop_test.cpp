// A new guest plays a whole level over HTTP, the way the client drives it.
#include <gtest/gtest.h>

#include <set>

#include "client/net/wire/level_report.h"
#include "tests/server/server_fixture.h"

namespace server::testing {
namespace {

// Works out the lives a client would show: one per full `cd` seconds since the timestamp, capped
// at `max`, plus `extra`, never below 0. With max 5 and cd 600, a timestamp 1300 seconds old gives
// 2 refilled lives, and an extra of -1 leaves 1. The cap applies before `extra` is added, so a
// positive extra can lift the result above `max`.
int LivesOf(const LifeBean& life, std::int64_t now, int max, int cd) {
  std::int64_t refilled = std::min<std::int64_t>((now - life.timestamp) / cd, max);
  return static_cast<int>(std::max<std::int64_t>(0, refilled + life.extra));
}

class LevelLoopTest : public ServerTest {};

// Plays the first level by reporting the red packets and score it should earn from the login and
// config data alone, then compares them with the server's answers after each report.
TEST_F(LevelLoopTest, NewGuestPlaysALevelStartToFinish) {
  auto client = NewClient("device-level-loop");
  auto login = client->GuestLogin().As<LoginBean>();
  ASSERT_TRUE(login && login->code == 0 && login->data);
  const LoginBean& player = *login->data;
  EXPECT_GT(player.user_id, 0);
  EXPECT_EQ(login->time, now.load());
  EXPECT_EQ(player.date, 20251223);  // server day in UTC+8
  for (const char* test : {"ad2chips", "cost_life", "cash_line", "video", "inter", "native", "inter_full"}) {
    EXPECT_TRUE(player.abtest_tags && player.abtest_tags->count(test)) << test;
  }
  // Players in this group keep their lives when a level starts, so the expected count after the
  // start depends on it.
  const bool livesExempt = player.abtest_tags->at("cost_life") == "B";

  auto configs = client->Call("api/configs").As<Configs>();
  ASSERT_TRUE(configs && configs->code == 0 && configs->data && configs->data->config);
  const ConfigBean& config = *configs->data->config;
  const int maxLife = config.life->max, cd = config.life->cd;
  ASSERT_TRUE(config.refresh && config.refresh->login && !config.refresh->login->empty());
  // 1766419200 is 16:00 UTC on 22 December 2025, which is midnight of the 23rd in UTC+8; one day
  // later is the next refresh.
  EXPECT_EQ(config.refresh->login->front(), 1766419200 + 86400);  // next midnight in UTC+8
  EXPECT_EQ(LivesOf(*player.life, now, maxLife, cd), maxLife);

  ASSERT_TRUE(player.game && player.game->orders);
  const Game level = *player.game;
  EXPECT_EQ(level.level, 1);
  EXPECT_EQ(level.start, 0);
  // The loop below runs to `count` and indexes `orders` with it, so the two must agree.
  EXPECT_EQ(level.count, static_cast<int>(level.orders->size()));

  // Starting spends a life, unless the player is in the "B" group of "cost_life".
  auto start = client->Call("api/game/start").As<LifeGameBalance>();
  ASSERT_TRUE(start && start->code == 0 && start->data);
  EXPECT_EQ(start->data->game->start, 1);
  EXPECT_EQ(LivesOf(*start->data->life, now, maxLife, cd), livesExempt ? maxLife : maxLife - 1);
  // The amounts are optional in the answer; a missing list becomes an empty one, and packets cut
  // from it are then expected to pay 0.
  const std::vector<int32_t> rpNormal = start->data->game->rp_normal.value_or(std::vector<int32_t>{});
  const std::vector<int32_t> rpLarge = start->data->game->rp_large.value_or(std::vector<int32_t>{});

  // Cut every item of every group, reporting each group as it ends with all groups so far.
  wire::LevelCuts cuts, fixedCuts;
  std::int64_t expectedChips = 0, points = 0;
  // These positions run on through the whole level, not per group. With normal amounts {30, 50},
  // the first "1002" cut pays 30, the second 50, and later ones nothing, whichever groups they are
  // in.
  std::size_t normalUsed = 0, largeUsed = 0;
  // Records a group as fully cut and adds what it should earn: "1002" and "1001" take the next
  // amount of their own list, other items with a configured score add points, and the rest earn
  // nothing.
  auto cutAll = [&](const wire::OrderedMap<int32_t>& items, wire::ItemCuts& into) {
    for (const auto& [item, count] : items) {
      into[std::stoi(item)] = count;
      for (int n = 0; n < count; ++n) {
        if (item == "1002") expectedChips += normalUsed < rpNormal.size() ? rpNormal[normalUsed++] : 0;
        else if (item == "1001") expectedChips += largeUsed < rpLarge.size() ? rpLarge[largeUsed++] : 0;
        else if (config.rp_score->count(item)) points += config.rp_score->at(item);
      }
    }
  };
  const int fixedCount = level.fixities ? level.fixities->count : 0;
  for (int position = 1; position <= level.count; ++position) {
    // Positions count from 1 while `orders` is indexed from 0. `cuts` is never cleared, so each
    // report repeats the earlier groups.
    cutAll(config.item_group->at(std::to_string(level.orders->at(position - 1))), cuts[position]);
    const bool last = position == level.count;
    // The fixed items are reported only together with the last flyer group, so their red packets
    // take the amounts left over after the flyer groups.
    if (last) {
      for (int f = 1; f <= fixedCount; ++f)
        cutAll(config.item_group_fixed->at(std::to_string(level.fixities->orders->at(f - 1))), fixedCuts[f]);
    }
    wire::ParamMap report;
    report["level"] = "1";
    report["position"] = std::to_string(position);
    report["cut"] = wire::LevelReport::ToText(cuts);
    report["fixed_position"] = std::to_string(last ? fixedCount : 0);
    report["fixed_cut"] = wire::LevelReport::ToText(fixedCuts);
    auto play = client->Call("api/game/play", report).As<LifeGameBalance>();
    ASSERT_TRUE(play && play->code == 0 && play->data) << "position " << position;
    // Earlier groups are in every report, so this running total matches only if the server pays
    // each group once.
    EXPECT_EQ(play->data->balance->chips, expectedChips) << "position " << position;
    if (!last) {
      EXPECT_EQ(play->data->game->level, 1);
      EXPECT_EQ(play->data->game->position, position);
    } else {
      // Every flyer group and fixity reported: the next level, not yet started.
      EXPECT_EQ(play->data->game->level, 2);
      EXPECT_EQ(play->data->game->start, 0);
      EXPECT_EQ(play->data->game->position, 0);
      ASSERT_TRUE(play->events && !play->events->empty());
      // Score red packets: whole targets become packets, the rest stays as value.
      std::int64_t target = play->data->game->rp_score->target, value = play->data->game->rp_score->value;
      // The target starts at 500 and grows by 100 with each packet. For example, 1200 points pay
      // 500 and then 600, leaving 2 packets, a value of 100 and a target of 700.
      std::int64_t rest = points, nextTarget = 500;
      int packets = 0;
      while (rest >= nextTarget) {
        rest -= nextTarget;
        nextTarget += 100;
        ++packets;
      }
      EXPECT_EQ(value, rest);
      EXPECT_EQ(target, nextTarget);
      EXPECT_EQ(play->data->game->rp_score_normal, packets);
    }
  }
  EXPECT_GT(expectedChips, 0);  // the first level opens with a red-packet group

  // Balance and ledger agree, and every ledger row names its request.
  EXPECT_EQ(db().LedgerSum(player.user_id), expectedChips);
  EXPECT_EQ(db().LoadPlayer(player.user_id)->chips, expectedChips);
  // Score packets are counted in the game state but leave no ledger row here; only packets cut in
  // the level do.
  for (const auto& row : db().Ledger(player.user_id)) {
    EXPECT_FALSE(row.requestKey.empty());
    EXPECT_TRUE(row.reason == "cut_rp_normal" || row.reason == "cut_rp_large") << row.reason;
  }

  // The level-clear red packet is paid once for the level just cleared.
  auto endAd = client->Call("api/game/end_ad", TestClient::AdParams("0.05")).As<LifeBalance>();
  ASSERT_TRUE(endAd && endAd->code == 0 && endAd->data);
  EXPECT_GT(endAd->data->balance->chips, expectedChips);
  // The different ad worth makes this a new request rather than a repeat of the one before, so the
  // refusal shows that the level's packet is already spent.
  EXPECT_EQ(client->Call("api/game/end_ad", TestClient::AdParams("0.06")).code(), 1013);
  // The sum still equals the balance of the first claim, so the refused one added no row.
  EXPECT_EQ(db().LedgerSum(player.user_id), endAd->data->balance->chips);
}

TEST_F(LevelLoopTest, LevelOrdersNameOnlyCatalogueIds) {
  auto client = NewClient("device-catalogue");
  auto login = client->GuestLogin().As<LoginBean>();
  ASSERT_TRUE(login && login->data);
  auto configs = client->Call("api/configs").As<Configs>();
  ASSERT_TRUE(configs && configs->data);
  const auto& config = *configs->data->config;
  // The level test looks groups up with `at`, which throws for an id the catalogue lacks.
  for (int32_t order : *login->data->game->orders) {
    EXPECT_TRUE(config.item_group->count(std::to_string(order))) << order;
  }
  // Paths 1-48 and placements 1-18 (19, the boss, holds no item) come from the catalogue.
  EXPECT_EQ(config.item_group->size(), 48u);
  EXPECT_EQ(config.item_group_fixed->size(), 18u);
}

// Checks the two refusals in turn: 1011 while the level has not been started, then 1015 for a
// report naming another level. The start in between is needed to get past the first refusal.
TEST_F(LevelLoopTest, PlayBeforeStartAndWrongLevelAreRefused) {
  auto client = NewClient("device-not-started");
  ASSERT_EQ(client->GuestLogin().code(), 0);
  // Both cut maps are empty, so the refusals do not depend on what was cut.
  wire::ParamMap report = {{"level", "1"}, {"position", "1"}, {"cut", "{}"}, {"fixed_position", "0"}, {"fixed_cut", "{}"}};
  EXPECT_EQ(client->Call("api/game/play", report).code(), 1011);
  ASSERT_EQ(client->Call("api/game/start").code(), 0);
  report["level"] = "7";
  EXPECT_EQ(client->Call("api/game/play", report).code(), 1015);
}

TEST_F(LevelLoopTest, SameDeviceGetsTheSameGuest) {
  auto first = NewClient("device-same")->GuestLogin().As<LoginBean>();
  // Moves the clock so that the second login is a later request, not a repeat of the first within
  // the same second.
  now += 5;
  auto second = NewClient("device-same")->GuestLogin().As<LoginBean>();
  auto other = NewClient("device-other")->GuestLogin().As<LoginBean>();
  ASSERT_TRUE(first && second && other && first->data && second->data && other->data);
  EXPECT_EQ(first->data->user_id, second->data->user_id);
  EXPECT_NE(first->data->user_id, other->data->user_id);
  // Compares the groups themselves; the two answers hold separate objects.
  EXPECT_EQ(*first->data->abtest_tags, *second->data->abtest_tags);  // groups are kept
  // The guest stays the same, but each of these logins hands out its own authorization.
  EXPECT_NE(first->data->authorization, second->data->authorization);
}

}  // namespace
}  // namespace server::testing
