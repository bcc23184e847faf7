// The piggy bank fills with a share of the red packets cut and pays its share once a day; its
// lottery pays exactly the outcomes it announced ahead; the final target measures the balance.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/server/reward_fixture.h"

namespace server::testing {
namespace {

class PiggyBankTest : public RewardTest {
 protected:
  // A minimum of 1 chip lets a single small packet make the box claimable. Twenty tickets per
  // level give enough for one single draw, while leaving 19, one short of the twenty-ticket draw.
  void SetUp() override {
    RewardTest::SetUp();
    StartWithRules([](nlohmann::json& rules) {
      rules["chips_box"]["min_chips"] = 1;
      rules["chips_box"]["keys_per_level"] = 20;
    });
  }
  // Reads the box afresh by logging in again, a second later so that the login is not taken for a
  // repeat. Gives null when the login brought no data.
  std::shared_ptr<ChipsBoxInfo> BoxOf(Player& p) {
    NextSecond();
    auto login = p.client->Login("api/user/auto_login").As<LoginBean>();
    EXPECT_TRUE(login && login->data && login->data->chips_box);
    return login && login->data ? login->data->chips_box : nullptr;
  }
  // Looks up what a lottery outcome pays; the config keeps its order as text. An unknown order
  // gives -1, which throws off the expected balance.
  std::int64_t Prize(const Player& p, int order) {
    for (const auto& reward : *p.config->chips_box->key_rewards)
      if (reward->order == std::to_string(order)) return static_cast<std::int64_t>(reward->amount);
    return -1;
  }
  // Expects refusal 1013 and compares the player's stored state from just before the call with
  // that after it.
  void Refused(Player& p, const char* path) {
    NextSecond();
    const Stored before = StoredOf(p.id());
    EXPECT_EQ(p.client->Call(path).code(), 1013) << path;
    EXPECT_EQ(StoredOf(p.id()), before) << path;
  }
};

TEST_F(PiggyBankTest, TheBoxFillsFromCutRedPacketsAndEmptiesOnceADayForItsShare) {
  Player p = NewPlayer("piggy");
  ASSERT_TRUE(p.login->chips_box);
  EXPECT_EQ(p.login->chips_box->chance, 0);
  EXPECT_EQ(p.login->chips_box->chips, 0);
  Refused(p, "api/chips_box/claim");

  ClearLevel(p, true);
  std::int64_t filled = 0;
  // The share is rounded for each packet, not on the sum: two packets of 14 chips add 1 each, so
  // 2, where 10% of 28 would round to 3.
  for (const auto& row : db().Ledger(p.id()))
    if (row.reason == "cut_rp_normal" || row.reason == "cut_rp_large") filled += std::llround(row.amount * 0.1);
  ASSERT_GT(filled, 0);  // the first level holds a red packet
  auto box = BoxOf(p);
  EXPECT_EQ(box->chips, filled);
  EXPECT_EQ(box->chance, 1);

  NextSecond();
  const std::int64_t before = db().LoadPlayer(p.id())->chips;
  // Signed once so that the very same bytes can be sent again below; the repeat must return the
  // first answer.
  Signed claim = Sign(*p.client, {});
  Reply first = p.client->Send("api/chips_box/claim", claim.body, claim.headers);
  auto paid = first.As<ChipsBoxBean>();
  ASSERT_TRUE(paid && paid->code == 0 && paid->data);
  // Fractions are rounded up: at a rate of 0.3, a box of 11 chips would pay 4.
  const auto share = static_cast<std::int64_t>(std::ceil(p.config->chips_box->rate * static_cast<double>(filled)));
  EXPECT_EQ(paid->data->balance->chips, before + share);
  EXPECT_EQ(paid->data->chips_box->chips, 0);
  EXPECT_EQ(paid->data->chips_box->chance, 0);
  EXPECT_EQ(p.client->Send("api/chips_box/claim", claim.body, claim.headers).body, first.body);
  ClearLevel(p, true);
  Refused(p, "api/chips_box/claim");  // once a day, however full
  // One row in total: neither the repeated request nor the refused claim paid again.
  EXPECT_EQ(Rows(p.id(), "chips_box"), std::vector<std::int64_t>{share});

  // The next day, once it holds anything again. A drawn level may hold no red packet (most of
  // them here), so play on until one does, each level after a life has grown back.
  now += 86400;
  // The limit of 60 levels ends the search if no packet turns up; the assertion after it then
  // fails.
  for (int level = 0; level < 60 && BoxOf(p)->chips == 0; ++level) {
    now += 600;
    ClearLevel(p, true);
  }
  box = BoxOf(p);
  ASSERT_GT(box->chips, 0);
  EXPECT_EQ(box->chance, 1);
}

TEST_F(PiggyBankTest, TheLotteryPaysTheOutcomesItAnnouncedAhead) {
  Player p = NewPlayer("lottery");
  ASSERT_TRUE(p.login->chips_box && p.login->chips_box->next_reward);
  EXPECT_EQ(p.login->chips_box->next_reward->size(), 25u);
  EXPECT_EQ(p.login->chips_box->key_count, 0);
  Refused(p, "api/chips_box/key");
  ClearLevel(p, true);  // 20 tickets
  auto box = BoxOf(p);
  ASSERT_EQ(box->key_count, 20);
  // Copied before drawing, to compare the later payouts with what was announced.
  std::vector<int> ahead = *box->next_reward;
  for (int order : ahead) EXPECT_TRUE(order >= 1 && order <= 9) << order;

  NextSecond();
  std::int64_t balance = db().LoadPlayer(p.id())->chips;
  auto one = p.client->Call("api/chips_box/key").As<ChipsBoxBean>();
  ASSERT_TRUE(one && one->code == 0 && one->data);
  EXPECT_EQ(one->data->balance->chips, balance + Prize(p, ahead[0]));
  EXPECT_EQ(one->data->chips_box->key_count, 19);
  ASSERT_EQ(one->data->chips_box->next_reward->size(), 25u);
  // The list moves up by one: the former outcomes 2 to 25 are now 1 to 24. The new last one was
  // not known before, so it is not compared.
  EXPECT_TRUE(std::equal(ahead.begin() + 1, ahead.end(), one->data->chips_box->next_reward->begin()));
  Refused(p, "api/chips_box/key20");  // 19 tickets

  ClearLevel(p, true);
  // Read again because the single draw has moved the list on. The tickets are now 19 + 20 = 39, so
  // 19 remain after the twenty-ticket draw.
  ahead = *BoxOf(p)->next_reward;
  balance = db().LoadPlayer(p.id())->chips;
  NextSecond();
  auto twenty = p.client->Call("api/chips_box/key20").As<ChipsBoxBean>();
  ASSERT_TRUE(twenty && twenty->code == 0 && twenty->data);
  std::int64_t prizes = 0;
  for (int order : ahead) prizes += Prize(p, order);  // 20 tickets reveal all 25
  EXPECT_EQ(twenty->data->balance->chips, balance + prizes);
  EXPECT_EQ(twenty->data->chips_box->key_count, 19);
  // One ledger row per draw request, although the second one paid 25 outcomes.
  EXPECT_EQ(Rows(p.id(), "chips_box_key").size(), 2u);
  EXPECT_EQ(db().LedgerSum(p.id()), twenty->data->balance->chips);
}

TEST_F(PiggyBankTest, TheFinalTargetIsTheBalancesShareOfTheGoal) {
  // Starts again with three online rewards and no wait between them. Against a goal of 1000000,
  // the balance goes through 250000, 500000 and 1100000, so the last step also shows that the
  // share stops at 1.
  StartWithRules([](nlohmann::json& rules) {
    rules["online_small"] = {{"chips", {250000, 250000, 600000}}, {"cooldown_seconds", 0}};
    rules["final_target"]["chips"] = 1000000;
  });
  Player p = NewPlayer("final-target");
  // Asks for the share as the text the server sends, so the comparisons below also fix its format,
  // such as "0.5" without trailing zeros.
  auto target = [&] {
    auto answer = p.client->Call("api/final_target/info").As<wire::OrderedMap<std::string>>();
    EXPECT_TRUE(answer && answer->code == 0 && answer->data);
    return answer && answer->data ? answer->data->at("final_target") : std::string();
  };
  EXPECT_EQ(target(), "0");
  for (const char* expected : {"0.25", "0.5", "1"}) {
    NextSecond();
    ASSERT_EQ(p.client->Call("api/online/small").code(), 0);
    EXPECT_EQ(target(), expected);
  }
}

}  // namespace
}  // namespace server::testing
