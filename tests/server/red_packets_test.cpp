// The red packets the HUD and the level end open: each pays the amount its rule gives (the
// amount the client shows before the answer), within its daily limits, once however often it
// is resent; a claim that is not due is refused with its code and stores nothing.
#include <gtest/gtest.h>

#include "tests/server/reward_fixture.h"

namespace server::testing {
namespace {

class RedPacketTest : public RewardTest {
 protected:
  void SetUp() override {
    RewardTest::SetUp();
    // A low score target, so one level's cuts fill several score red packets.
    StartWithRules([](nlohmann::json& rules) {
      rules["score"] = {{"first_target", 5}, {"target_step", 0}};
    });
  }

  // What the client shows for a video of this worth: the wire library on the answer's balance.
  static std::int64_t Shown(const Balance& balance, const ConfigBean& config, float worth, bool large) {
    const auto& limit = large ? config.chips_limit->rpf_large : config.chips_limit->rpf_normal;
    return large ? balance.GetLargeChips(worth, limit->min, limit->max)
                 : balance.GetNormalChips(worth, limit->min, limit->max);
  }
};

TEST_F(RedPacketTest, EachRedPacketPaysItsShownAmountOnceHoweverOftenItIsResent) {
  struct Case {
    const char* path;
    const char* reason;
    bool large;
    const char* worth;
  };
  const Case cases[] = {
      {"api/packet/normal", "bubble_normal", false, "0.05"},
      {"api/packet/large", "bubble_large", true, "0.3"},
      {"api/game/end_ad", "level_clear", false, "0.2"},
      {"api/rp_score/claim", "score", false, "0.02"},
      {"api/life/ad", "life_ad", false, "0.6"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Player p = NewPlayer("device-packet-" + std::to_string(n++));
    // Makes the level-clear and score packets due (a level may hold only red packets).
    auto cleared = ClearLevel(p, true);
    for (int more = 0; more < 3 && cleared && cleared->data && cleared->data->game->rp_score_normal == 0; ++more)
      cleared = ClearLevel(p, true);
    ASSERT_TRUE(cleared && cleared->data);
    ASSERT_GT(cleared->data->game->rp_score_normal, 0);
    const std::int64_t before = cleared->data->balance->chips;
    const std::int64_t shown = Shown(*cleared->data->balance, *p.config, std::stof(c.worth), c.large);
    EXPECT_GT(shown, 0);

    Signed claim = Sign(*p.client, TestClient::AdParams(c.worth));
    Reply first = p.client->Send(c.path, claim.body, claim.headers);
    ASSERT_EQ(first.code(), 0) << first.body;
    Reply again = p.client->Send(c.path, claim.body, claim.headers);
    EXPECT_EQ(again.body, first.body);
    auto answer = first.As<LifeBalance>();
    ASSERT_TRUE(answer && answer->data && answer->data->balance);
    EXPECT_EQ(answer->data->balance->chips, before + shown);
    EXPECT_EQ(Rows(p.id(), c.reason), std::vector<std::int64_t>{shown});
    EXPECT_EQ(db().LedgerSum(p.id()), before + shown);
  }
}

TEST_F(RedPacketTest, ClaimsThatAreNotDueAreRefusedAndStoreNothing) {
  Player p = NewPlayer("device-not-due");
  struct Case {
    const char* path;
    bool ad;
    int code;
  };
  // Nothing cleared, no score, no time away, no small target cooldown run out yet: none is due.
  NextSecond();
  ASSERT_EQ(p.client->Call("api/online/small").code(), 0);
  const Case fresh[] = {
      {"api/game/end_ad", true, 1013},
      {"api/rp_score/claim", true, 1013},
      {"api/rp_offline/claim_no_ad", false, 1013},
      {"api/rp_offline/claim_ad", true, 1013},
      {"api/online/small", false, 1013},
  };
  for (const auto& c : fresh) {
    SCOPED_TRACE(c.path);
    NextSecond();
    const Stored before = StoredOf(p.id());
    Reply reply = p.client->Call(c.path, c.ad ? TestClient::AdParams("0.1") : wire::ParamMap{});
    EXPECT_EQ(reply.code(), c.code) << reply.body;
    EXPECT_EQ(StoredOf(p.id()), before);
  }

  // Paid once, the level-clear packet is not due again until the next level is cleared.
  ClearLevel(p, false);
  NextSecond();
  ASSERT_EQ(p.client->Call("api/game/end_ad", TestClient::AdParams("0.1")).code(), 0);
  NextSecond();
  const Stored before = StoredOf(p.id());
  EXPECT_EQ(p.client->Call("api/game/end_ad", TestClient::AdParams("0.2")).code(), 1013);
  EXPECT_EQ(StoredOf(p.id()), before);
}

TEST_F(RedPacketTest, ScorePacketsPayOnlyAsManyTimesAsTheScoreAllows) {
  Player p = NewPlayer("device-score");
  std::shared_ptr<ServerBean<LifeGameBalance>> cleared;
  std::int64_t points = 0;
  for (int level = 0; level < 4 && points < 10; ++level) {
    cleared = ClearLevel(p, true);
    ASSERT_TRUE(cleared && cleared->data);
    points += lastPoints;
  }
  const int packets = cleared->data->game->rp_score_normal;
  // At 5 points a packet: the points of every item cut, in whole targets.
  EXPECT_EQ(packets, points / 5);
  EXPECT_EQ(cleared->data->game->rp_score->value, points % 5);
  ASSERT_GE(packets, 2) << points;
  for (int i = 0; i < packets; ++i) {
    NextSecond();
    auto claim = p.client->Call("api/rp_score/claim", TestClient::AdParams("0.1")).As<ScoreBean>();
    ASSERT_TRUE(claim && claim->code == 0 && claim->data) << i;
    EXPECT_EQ(claim->data->rp_score_normal, packets - i - 1);
  }
  NextSecond();
  const Stored before = StoredOf(p.id());
  EXPECT_EQ(p.client->Call("api/rp_score/claim", TestClient::AdParams("0.1")).code(), 1013);
  EXPECT_EQ(StoredOf(p.id()), before);
  EXPECT_EQ(Rows(p.id(), "score").size(), static_cast<std::size_t>(packets));
}

TEST_F(RedPacketTest, VideoAndLifeVideoAllowancesEndTheDayAndComeBackTheNext) {
  StartWithRules([](nlohmann::json& rules) {
    rules["videos"]["daily"] = 3;
    rules["lives"]["daily_ads"] = 2;
  });
  Player p = NewPlayer("device-daily");
  for (int i = 0; i < 2; ++i) {
    NextSecond();
    auto life = p.client->Call("api/life/ad", TestClient::AdParams("0.1")).As<LifeBalance>();
    ASSERT_TRUE(life && life->code == 0 && life->data);
    EXPECT_EQ(life->data->life->ad_remain, 1 - i);
  }
  NextSecond();
  Stored before = StoredOf(p.id());
  EXPECT_EQ(p.client->Call("api/life/ad", TestClient::AdParams("0.1")).code(), 1013);
  EXPECT_EQ(StoredOf(p.id()), before);

  // Two life videos used two of the three videos; the bubble takes the last, then none is left.
  NextSecond();
  auto bubble = p.client->Call("api/packet/normal", TestClient::AdParams("0.1")).As<LifeBalance>();
  ASSERT_TRUE(bubble && bubble->code == 0 && bubble->data);
  EXPECT_EQ(bubble->data->balance->video_ad_chance, 0);
  for (const char* path : {"api/packet/normal", "api/packet/large"}) {
    NextSecond();
    before = StoredOf(p.id());
    EXPECT_EQ(p.client->Call(path, TestClient::AdParams("0.1")).code(), 1014) << path;
    EXPECT_EQ(StoredOf(p.id()), before);
  }

  now += 86400;  // the next server day
  auto next = p.client->Call("api/packet/large", TestClient::AdParams("0.1")).As<LifeBalance>();
  ASSERT_TRUE(next && next->code == 0 && next->data);
  EXPECT_EQ(next->data->balance->video_ad_chance, 2);
  EXPECT_EQ(p.client->Call("api/life/ad", TestClient::AdParams("0.1")).code(), 0);
}

TEST_F(RedPacketTest, SmallTargetPaysItsListOncePerCooldownUpToTheDaysAllowance) {
  StartWithRules([](nlohmann::json& rules) {
    rules["online_small"] = {{"chips", {120, 250}}, {"cooldown_seconds", 60}};
  });
  Player p = NewPlayer("device-small");
  ASSERT_TRUE(p.login->online_small);
  EXPECT_EQ(p.login->online_small->chance, 2);
  EXPECT_EQ(p.login->online_small->next, 120);

  Signed claim = Sign(*p.client, {});
  Reply first = p.client->Send("api/online/small", claim.body, claim.headers);
  auto paid = first.As<OnlineSmallBean>();
  ASSERT_TRUE(paid && paid->code == 0 && paid->data && paid->data->online_small);
  EXPECT_EQ(paid->data->balance->chips, 120);
  EXPECT_EQ(paid->data->online_small->chance, 1);
  EXPECT_EQ(paid->data->online_small->next, 250);
  EXPECT_EQ(p.client->Send("api/online/small", claim.body, claim.headers).body, first.body);

  // The cooldown the HUD shows is the one the server keeps.
  now += 59;
  Stored before = StoredOf(p.id());
  EXPECT_EQ(p.client->Call("api/online/small").code(), 1013);
  EXPECT_EQ(StoredOf(p.id()), before);
  now += 1;
  auto second = p.client->Call("api/online/small").As<OnlineSmallBean>();
  ASSERT_TRUE(second && second->code == 0 && second->data);
  EXPECT_EQ(second->data->balance->chips, 370);
  EXPECT_EQ(second->data->online_small->chance, 0);
  EXPECT_EQ(second->data->online_small->next, 0);

  now += 600;
  before = StoredOf(p.id());
  EXPECT_EQ(p.client->Call("api/online/small").code(), 1013);
  EXPECT_EQ(StoredOf(p.id()), before);
  EXPECT_EQ(Rows(p.id(), "online_small"), (std::vector<std::int64_t>{120, 250}));

  now += 86400;
  auto login = p.client->Login("api/user/auto_login").As<LoginBean>();
  ASSERT_TRUE(login && login->data && login->data->online_small);
  EXPECT_EQ(login->data->online_small->chance, 2);
  EXPECT_EQ(login->data->online_small->next, 120);
}

}  // namespace
}  // namespace server::testing
