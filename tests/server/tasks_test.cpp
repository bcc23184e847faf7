// New-user tasks: a day of a task is claimed once its target is reached, for that day's
// contribution points (with a video from the third day on), and redemptions pay once the points
// reach their need.
#include <gtest/gtest.h>

#include "tests/server/reward_fixture.h"

namespace server::testing {
namespace {

// Drives the sign-in and spin tasks through real requests. Successful claims and refusals are kept
// apart because they treat the clock and the stored state differently.
class TasksTest : public RewardTest {
 protected:
  // Moves the clock on by itself, so callers need no NextSecond before it. A null `worth` sends
  // the claim without video parameters.
  std::shared_ptr<ServerBean<TaskBean>> Claim(Player& p, int order, int day, const char* worth = nullptr) {
    NextSecond();
    wire::ParamMap params = worth ? TestClient::AdParams(worth) : wire::ParamMap{};
    params["order"] = std::to_string(order);
    params["level"] = std::to_string(day);
    return p.client->Call("api/task/claim", params).As<TaskBean>();
  }
  // Proves that a refusal changes nothing: the stored state is taken after the clock step and just
  // before the call, then compared after it. `call` must therefore do nothing but the refused
  // request.
  void Refused(Player& p, const std::function<Reply()>& call, int code, const char* why) {
    SCOPED_TRACE(why);
    NextSecond();
    const Stored before = StoredOf(p.id());
    EXPECT_EQ(call().code(), code);
    EXPECT_EQ(StoredOf(p.id()), before);
  }
  // Leaves the clock alone, since Refused has already moved it, and returns the raw reply so that
  // its code can be checked.
  Reply ClaimReply(Player& p, int order, int day, const char* worth = nullptr) {
    wire::ParamMap params = worth ? TestClient::AdParams(worth) : wire::ParamMap{};
    params["order"] = std::to_string(order);
    params["level"] = std::to_string(day);
    return p.client->Call("api/task/claim", params);
  }
};

TEST_F(TasksTest, EachTaskDayPaysItsPointsOnceItsTargetIsReached) {
  Player p = NewPlayer("tasks");
  ASSERT_TRUE(p.login->task && p.login->task->progress);
  // Targets and scores are indexed from 0, so day n sits at n - 1.
  const auto& targets = *p.config->task->targets;
  const auto& scores = *p.config->task->scores;
  EXPECT_EQ(p.login->task->progress->sign->target, targets.sign->at(0));
  EXPECT_EQ(p.login->task->score, 0);
  EXPECT_EQ(*p.login->task->redeemed, (std::vector<int>{0, 0}));

  Refused(p, [&] { return ClaimReply(p, 1, 1); }, 1013, "not signed in yet");
  NextSecond();
  ASSERT_EQ(p.client->Call("api/sign/sign").code(), 0);
  auto sign = Claim(p, 1, 1);
  ASSERT_TRUE(sign && sign->code == 0 && sign->data);
  EXPECT_EQ(sign->data->task->score, scores[0]);
  EXPECT_EQ(sign->data->task->progress->sign->level, 1);
  EXPECT_EQ(sign->data->task->progress->sign->value, 1);
  // With level 1 claimed, progress shows the target of day 2, at index 1.
  EXPECT_EQ(sign->data->task->progress->sign->target, targets.sign->at(1));
  Refused(p, [&] { return ClaimReply(p, 1, 1); }, 1013, "claimed already");
  // An unknown order gives 1002, while a known task that is not due gives 1013.
  Refused(p, [&] { return ClaimReply(p, 5, 1); }, 1002, "no such task");

  // Three spins reach day 3's target at once; day 3 needs a video, and pays days 1 to 3.
  for (int i = 0; i < targets.spin->at(2); ++i) {
    NextSecond();
    ASSERT_EQ(p.client->Call("api/spin/play", TestClient::AdParams("0.01")).code(), 0);
  }
  // The spins above already meet the target, so the missing video is what gets this refused.
  Refused(p, [&] { return ClaimReply(p, 4, 3); }, 1013, "day 3 without a video");
  auto spin = Claim(p, 4, 3, "0.05");
  ASSERT_TRUE(spin && spin->code == 0 && spin->data);
  EXPECT_EQ(spin->data->task->progress->spin->level, 3);
  // The first scores[0] is the sign-in claim; the other three terms are spin days 1 to 3, paid by
  // one claim.
  EXPECT_EQ(spin->data->task->score, scores[0] + scores[0] + scores[1] + scores[2]);
  // The spins and the task's video all count as videos.
  EXPECT_EQ(spin->data->task->progress->ad->value, targets.spin->at(2) + 1);

  ClearLevel(p, true);
  auto login = p.client->Login("api/user/auto_login").As<LoginBean>();
  ASSERT_TRUE(login && login->data && login->data->task);
  // A key absent from lastCut means an expected value of 0; the count check keeps at() from
  // throwing.
  EXPECT_EQ(login->data->task->progress->ingot->value, lastCut.count("1019") ? lastCut.at("1019") : 0);
}

TEST_F(TasksTest, RedemptionsPayOnceThePointsReachTheirNeed) {
  Player p = NewPlayer("task-redeem");
  const auto& redeem = *p.config->task->redeem;
  auto redeemReply = [&](const char* order) { return p.client->Call("api/task/redeem", {{"order", order}}); };
  Refused(p, [&] { return redeemReply("1"); }, 1013, "no points yet");
  Refused(p, [&] { return redeemReply("9"); }, 1002, "no such redemption");

  // Sign-ins and spins over five days: well past the first need.
  for (int day = 0; day < 5; ++day) {
    NextSecond();
    // The first sign-in carries no video; the later ones do.
    ASSERT_EQ(p.client->Call("api/sign/sign", day == 0 ? wire::ParamMap{} : TestClient::AdParams("0.01")).code(), 0);
    for (int spin = 0; spin < 2; ++spin) {
      NextSecond();
      ASSERT_EQ(p.client->Call("api/spin/play", TestClient::AdParams("0.01")).code(), 0);
    }
    // One day in seconds, so each round signs in on a new day.
    now += 86400;
  }
  // This is the only claim here, so the points come from sign-in days alone and the spins add
  // none.
  auto sign = Claim(p, 1, 5, "0.01");
  ASSERT_TRUE(sign && sign->code == 0 && sign->data);
  const int points = sign->data->task->score;
  ASSERT_GE(points, redeem[0]->need);
  // Points must lie between the two needs, or the refusal of redemption 2 below would prove
  // nothing.
  ASSERT_LT(points, redeem[1]->need);

  NextSecond();
  // Read after the sign-ins and spins, so that the difference is the redemption's reward alone.
  const std::int64_t before = db().LoadPlayer(p.id())->chips;
  auto paid = p.client->Call("api/task/redeem", {{"order", "1"}}).As<TaskBean>();
  ASSERT_TRUE(paid && paid->code == 0 && paid->data);
  EXPECT_EQ(paid->data->balance->chips, before + redeem[0]->reward_chips);
  EXPECT_EQ(*paid->data->task->redeemed, (std::vector<int>{1, 0}));
  EXPECT_EQ(paid->data->task->score, points);  // the points stay: a redemption is a threshold
  Refused(p, [&] { return redeemReply("1"); }, 1013, "redeemed already");
  Refused(p, [&] { return redeemReply("2"); }, 1013, "need not reached");
  // A single entry shows that the repeated redemption paid nothing.
  EXPECT_EQ(Rows(p.id(), "task_redeem"), std::vector<std::int64_t>{redeem[0]->reward_chips});
}

}  // namespace
}  // namespace server::testing
