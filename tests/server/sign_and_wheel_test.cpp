// Daily sign-in, the lucky wheel and the streak check-in: each pays the amount its panel shows
// from the records it holds, within its daily limits, once however often it is resent.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/server/reward_fixture.h"

namespace server::testing {
namespace {

// Plays sign-ins, wheel spins and streak claims against a running server and checks each payout
// against a figure worked out from the records the client already holds. Each test carries the
// last answer's balance and state forward, so the expected chips must be computed before the next
// call replaces them. The server and the request signatures share one hand-moved clock, and adding
// 86400 to it starts a new day. Refused calls are checked by comparing the stored player before
// and after, and resends by sending the same signed bytes twice and expecting the same body.
class SignAndWheelTest : public RewardTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because StartWithRules builds the rules file's path from the
    // data folder chosen there. Players must be created after the restart, since a client is bound
    // to the running server's port.
    RewardTest::SetUp();
    // Worth-based rewards for everyone, and a wheel whose every spin after the first lands
    // on order 1, doubled.
    StartWithRules([](nlohmann::json& rules) {
      rules["accounts"]["abtests"]["ad2chips"] = {"A"};
      // This replaces the whole spin section. Only the first weight is above zero, so every draw
      // gives order 1, while first_order makes a new player's opening spin order 3.
      rules["spin"] = {{"weights", {1, 0, 0, 0, 0, 0}}, {"doubled_share", 1.0}, {"first_order", 3},
                       {"no_reward_order", 6}};
    });
  }
  // A null worth sends no video parameters, which is the free sign-in. This name hides the
  // fixture's Sign, so the tests write RewardTest::Sign when they need signed bytes to resend.
  std::shared_ptr<ServerBean<SignBalance>> Sign(Player& p, const char* worth) {
    return p.client->Call("api/sign/sign", worth ? TestClient::AdParams(worth) : wire::ParamMap{}).As<SignBalance>();
  }
  std::shared_ptr<ServerBean<SpinSignBalance>> Spin(Player& p, const char* worth) {
    NextSecond();
    return p.client->Call("api/spin/play", TestClient::AdParams(worth)).As<SpinSignBalance>();
  }
  // What the wheel shows for a spin of this order.
  static std::int64_t SpinShown(const ConfigBean& config, int order, bool doubled, double worth) {
    // Stays 0 if no item has this order, and the clamp below then gives the minimum.
    float amount = 0;
    for (const auto& item : *config.spin->items)
      if (item->order == std::to_string(order)) amount = item->amount;
    // The worth is narrowed to float before rounding up, and that can move the result by a chip:
    // 0.05 as a float is slightly above 0.05, so with an amount of 1 it gives 501 where a double
    // would give 500.
    const double c = std::ceil((doubled ? 2.0 : 1.0) * (static_cast<double>(static_cast<float>(worth)) * amount * 10000.0));
    return static_cast<std::int64_t>(std::clamp<double>(c, config.chips_limit->rpf_normal->min, config.chips_limit->rpf_normal->max));
  }
};

TEST_F(SignAndWheelTest, SignInIsFreeOnceThenNeedsAVideoAndPaysOnceADay) {
  Player p = NewPlayer("sign-days");
  ASSERT_TRUE(p.login->sign);
  EXPECT_EQ(p.login->sign->sign_chance, 1);
  EXPECT_EQ(p.login->sign->sign_count, 0);
  EXPECT_EQ(p.login->sign->orders->size(), 7u);

  // Day 1: free, the first-day chips; a replay is the same claim.
  Signed free = RewardTest::Sign(*p.client, {});
  Reply first = p.client->Send("api/sign/sign", free.body, free.headers);
  auto signed1 = first.As<SignBalance>();
  ASSERT_TRUE(signed1 && signed1->code == 0 && signed1->data) << first.body;
  // The whole balance equals the first-day chips, so a new player starts from zero.
  EXPECT_EQ(signed1->data->balance->chips, p.config->sign->first_day_chips);
  EXPECT_EQ(signed1->data->sign->sign_chance, 0);
  EXPECT_EQ(signed1->data->sign->sign_count, 1);
  EXPECT_EQ(signed1->data->sign->position, 1);
  EXPECT_EQ(signed1->data->sign->sign_streak, 1);
  EXPECT_EQ(p.client->Send("api/sign/sign", free.body, free.headers).body, first.body);
  NextSecond();
  Stored before = StoredOf(p.id());
  EXPECT_EQ(Sign(p, "0.1")->code, 1013);  // once a day
  EXPECT_EQ(StoredOf(p.id()), before);

  // Days 2 to 7 need a video and pay its worth within the bounds; day 8 a normal red packet.
  const int minChips = signed1->data->sign->sign_min_chips, maxChips = signed1->data->sign->sign_max_chips;
  // Indexed by day - 2, so day 2 uses 0.05 and day 7 uses 0.013.
  const char* worths[] = {"0.05", "0.9", "0.001", "0.02", "0.2", "0.013"};
  auto balance = signed1->data->balance;
  for (int day = 2; day <= 8; ++day) {
    SCOPED_TRACE(day);
    now += 86400;
    before = StoredOf(p.id());
    // The refusal must not use up the day, as the paid claim below still has to succeed.
    EXPECT_EQ(Sign(p, nullptr)->code, 1013);  // only the first is free
    EXPECT_EQ(StoredOf(p.id()), before);
    const char* worth = day <= 7 ? worths[day - 2] : "0.3";
    std::int64_t shown = 0;
    if (day <= 7) {
      const double c = std::ceil(static_cast<double>(std::stof(worth)) * p.config->sign->ad_rate * 10000.0);
      shown = static_cast<std::int64_t>(std::max<double>(minChips, std::min<double>(maxChips, c)));
    } else {
      // Worked out from the balance held before the claim; the video's worth plays no part on day
      // 8.
      shown = balance->GetNormalChips(0, p.config->chips_limit->rpf_normal->min, p.config->chips_limit->rpf_normal->max);
    }
    auto answer = Sign(p, worth);
    ASSERT_TRUE(answer && answer->code == 0 && answer->data);
    EXPECT_EQ(answer->data->balance->chips, balance->chips + shown);
    EXPECT_EQ(answer->data->sign->sign_count, day);
    EXPECT_EQ(answer->data->sign->sign_streak, day);
    // Position runs 1 to 7 and wraps: day 7 stays 7 instead of becoming 0, and day 8 is 1 again,
    // while count and streak go on to 8.
    EXPECT_EQ(answer->data->sign->position, day == 7 ? 7 : day % 7);
    balance = answer->data->balance;
  }
  // Eight paid days leave eight rows, so neither the resend nor the refusals added one.
  EXPECT_EQ(Rows(p.id(), "sign").size(), 8u);
  EXPECT_EQ(db().LedgerSum(p.id()), balance->chips);

  now += 2 * 86400;  // a day missed: the streak starts again
  auto late = Sign(p, "0.1");
  ASSERT_TRUE(late && late->data);
  EXPECT_EQ(late->data->sign->sign_streak, 1);
}

TEST_F(SignAndWheelTest, EachSpinPaysTheOrderTheAnswerBeforeItNamed) {
  Player p = NewPlayer("wheel");
  auto info = p.client->Call("api/spin/info").As<SpinSignBalance>();
  ASSERT_TRUE(info && info->data && info->data->spin);
  EXPECT_EQ(info->data->spin->life, p.config->spin->daily_life);
  auto spin = info->data->spin;
  auto balance = info->data->balance;
  EXPECT_EQ(spin->reward_order, 3);
  EXPECT_EQ(spin->doubled, 0);
  const char* worths[] = {"0.05", "0.02", "0.3", "0.001", "0.01"};
  // The list above holds five worths, so daily_life must not exceed 5 here.
  for (int i = 0; i < p.config->spin->daily_life; ++i) {
    SCOPED_TRACE(i);
    // Uses the order and doubling named by the previous answer: order 3 undoubled for the first
    // spin, order 1 doubled after it.
    const std::int64_t shown = SpinShown(*p.config, spin->reward_order, spin->doubled == 1, std::stod(worths[i]));
    auto answer = Spin(p, worths[i]);
    ASSERT_TRUE(answer && answer->code == 0 && answer->data);
    EXPECT_EQ(answer->data->balance->chips, balance->chips + shown);
    EXPECT_EQ(answer->data->spin->life, p.config->spin->daily_life - i - 1);
    EXPECT_EQ(answer->data->spin->reward_order, 1);
    EXPECT_EQ(answer->data->spin->doubled, 1);
    spin = answer->data->spin;
    balance = answer->data->balance;
  }
  NextSecond();
  Stored before = StoredOf(p.id());
  EXPECT_EQ(Spin(p, "0.1")->code, 1013);  // no spins left today
  EXPECT_EQ(StoredOf(p.id()), before);
  EXPECT_EQ(db().LedgerSum(p.id()), balance->chips);

  now += 86400;
  Signed spinAgain = RewardTest::Sign(*p.client, TestClient::AdParams("0.05"));
  Reply first = p.client->Send("api/spin/play", spinAgain.body, spinAgain.headers);
  ASSERT_EQ(first.code(), 0);
  EXPECT_EQ(p.client->Send("api/spin/play", spinAgain.body, spinAgain.headers).body, first.body);
  // One full day of spins plus one on the new day; the refused spin and the resend add no row.
  EXPECT_EQ(Rows(p.id(), "spin").size(), static_cast<std::size_t>(p.config->spin->daily_life + 1));
}

TEST_F(SignAndWheelTest, TheStreakCountsDaysOfEnoughSpinsAndPaysEachMilestoneOnce) {
  Player p = NewPlayer("streak");
  auto info = p.client->Call("api/custom_sign/info").As<SpinSignBalance>();
  ASSERT_TRUE(info && info->data && info->data->custom_sign && info->data->custom_sign->status);
  // Refers into the answer held by info, so it may be read only until info is assigned again.
  const CustomSign& fresh = *info->data->custom_sign;
  EXPECT_EQ(fresh.days, 0);
  EXPECT_EQ(fresh.need_spin, 3);
  ASSERT_EQ(fresh.status->size(), 3u);
  EXPECT_EQ(fresh.status->at("1")->day_count, 1);
  EXPECT_EQ(fresh.status->at("1")->cash, "0.3");
  EXPECT_EQ(fresh.status->at("3")->day_count, 7);

  auto apply = [&](const char* order) {
    NextSecond();
    return p.client->Call("api/custom_sign/apply", {{"order", order}}).As<SpinSignBalance>();
  };
  // Takes its snapshot just before the call, so it can be used at any point in the streak.
  auto refused = [&](const char* order, int code) {
    const Stored before = StoredOf(p.id());
    EXPECT_EQ(apply(order)->code, code) << order;
    EXPECT_EQ(StoredOf(p.id()), before);
  };
  refused("1", 1013);  // no streak day yet
  for (int i = 0; i < 3; ++i) Spin(p, "0.01");
  info = p.client->Call("api/custom_sign/info").As<SpinSignBalance>();
  ASSERT_TRUE(info && info->data);
  EXPECT_EQ(info->data->custom_sign->days, 1);
  EXPECT_EQ(info->data->custom_sign->today_completed, 1);
  EXPECT_EQ(info->data->custom_sign->need_spin, 0);
  // Read after the three spins, because they pay chips too.
  const std::int64_t before = info->data->balance->chips;

  auto paid = apply("1");
  ASSERT_TRUE(paid && paid->code == 0 && paid->data);
  EXPECT_EQ(paid->data->balance->chips, before + 3000);  // 0.3 yuan
  EXPECT_EQ(paid->data->custom_sign->status->at("1")->claimed, 1);
  refused("1", 1013);  // once
  refused("2", 1013);  // 3 days needed
  // An unknown milestone answers 1002, whereas one that exists but is not due or already claimed
  // answers 1013.
  refused("9", 1002);  // no such milestone
  EXPECT_EQ(Rows(p.id(), "custom_sign"), std::vector<std::int64_t>{3000});

  now += 86400;
  for (int i = 0; i < 3; ++i) Spin(p, "0.01");
  info = p.client->Call("api/custom_sign/info").As<SpinSignBalance>();
  EXPECT_EQ(info->data->custom_sign->days, 2);
  // Skips one whole day; reading the info is enough to show the streak back at 0, with no spin
  // needed first.
  now += 2 * 86400;  // a day without spins ends the streak
  info = p.client->Call("api/custom_sign/info").As<SpinSignBalance>();
  EXPECT_EQ(info->data->custom_sign->days, 0);
  EXPECT_EQ(info->data->custom_sign->need_spin, 3);
}

}  // namespace
}  // namespace server::testing
