// The blind box over real HTTP: openings a day from the rules, each paying for the boxes the
// record announced before it by the video's worth, once however often resent; an opening of
// three winning boxes also takes the pool's share and heads the winners' history; no opening
// left: refused and nothing stored.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/server/reward_fixture.h"

namespace server::testing {
namespace {

class BlindBoxTest : public RewardTest {
 protected:
  void SetUp() override {
    RewardTest::SetUp();
    StartWithRules([](nlohmann::json& rules) {
      rules["accounts"]["abtests"]["ad2chips"] = {"A"};  // an ad level above 0: the worth counts
      rules["mystery"] = {{"daily_openings", 3}, {"weights", {1, 1, 1}}, {"pool", 123456},
                          {"ad2chips", {{"1", {{"operation", ">="}, {"options", {{0.05, 1.0}, {0.0, 0.5}}}}},
                                        {"2", {{"operation", ">="}, {"options", {{0.05, 2.0}, {0.01, 1.5}}}}},
                                        {"3", {{"operation", "<"}, {"options", {{0.01, 9.0}, {1.0, 3.0}}}}}}}};
    });
  }
  std::shared_ptr<BlindBox> Info(Player& p) {
    auto info = p.client->Call("api/custom_mystery/info").As<BlindBoxInfo>();
    EXPECT_TRUE(info && info->code == 0 && info->data && info->data->custom_mystery);
    return info && info->data ? info->data->custom_mystery : nullptr;
  }
};

TEST_F(BlindBoxTest, OpeningsPayTheAnnouncedBoxesByWorthOnceAndStopAtTheDailyCount) {
  Player p = NewPlayer("mystery");
  auto box = Info(p);
  ASSERT_TRUE(box && box->ad2chips);
  EXPECT_EQ(box->life, 3);
  EXPECT_EQ(box->pool, 123456);
  EXPECT_EQ(Info(p)->next, box->next);  // announced, not drawn again per look
  ASSERT_EQ(box->ad2chips->size(), 3u);
  EXPECT_EQ(box->ad2chips->at("2")->operation, ">=");

  // The prize each count gives for a worth of 0.02, as the panel computes it.
  const std::map<int, std::int64_t> prize = {{1, 100}, {2, 300}, {3, 600}};
  std::int64_t chips = p.login->balance->chips;
  int poolWins = 0;
  for (int opening = 1; opening <= 3; ++opening) {
    SCOPED_TRACE(opening);
    ASSERT_GE(box->next, 1);
    ASSERT_LE(box->next, 3);
    NextSecond();
    Signed claim = Sign(*p.client, TestClient::AdParams("0.02"));
    Reply first = p.client->Send("api/custom_mystery/claim", claim.body, claim.headers);
    auto opened = first.As<BlindBoxInfo>();
    ASSERT_TRUE(opened && opened->code == 0 && opened->data) << first.body;
    chips += prize.at(box->next);
    if (box->next == 3) {
      chips += 1234;  // 1 percent of the pool, rounded down
      ++poolWins;
      ASSERT_TRUE(opened->data->custom_mystery->recent);
      EXPECT_EQ(opened->data->custom_mystery->recent->chips, 1234);
      EXPECT_EQ(opened->data->custom_mystery->recent->id, p.id());
    }
    EXPECT_EQ(opened->data->balance->chips, chips);
    EXPECT_EQ(opened->data->custom_mystery->life, 3 - opening);
    EXPECT_EQ(p.client->Send("api/custom_mystery/claim", claim.body, claim.headers).body, first.body);
    box = opened->data->custom_mystery;
  }
  EXPECT_EQ(db().LedgerSum(p.id()), chips);

  NextSecond();
  Stored before = StoredOf(p.id());
  EXPECT_EQ(p.client->Call("api/custom_mystery/claim", TestClient::AdParams("0.02")).code(), 1013);
  EXPECT_EQ(StoredOf(p.id()), before);

  // A new day gives the openings back.
  now += 86400;
  EXPECT_EQ(Info(p)->life, 3);
  auto history = p.client->Call("api/custom_mystery/history").As<::BlindBoxHistory>();
  ASSERT_TRUE(history && history->code == 0 && history->data && history->data->custom_mystery_history);
  EXPECT_EQ(history->data->custom_mystery_history->size(), static_cast<size_t>(poolWins));
  EXPECT_EQ(Rows(p.id(), "mystery_pool").size(), static_cast<size_t>(poolWins));
}

TEST_F(BlindBoxTest, ThreeWinningBoxesTakeThePoolsShareAndEveryPlayerSeesTheWinner) {
  // Every opening wins all three boxes.
  StartWithRules([](nlohmann::json& rules) {
    rules["mystery"]["weights"] = {0, 0, 1};
    rules["mystery"]["pool"] = 500000;
    rules["mystery"]["pool_percent"] = 1;
    rules["mystery"]["history_limit"] = 2;
  });
  Player first = NewPlayer("pool-first");
  Player second = NewPlayer("pool-second");
  for (Player* p : {&first, &second, &first}) {
    NextSecond();
    ASSERT_EQ(p->client->Call("api/custom_mystery/claim", TestClient::AdParams("0.02")).code(), 0);
  }
  EXPECT_EQ(Rows(first.id(), "mystery_pool"), (std::vector<std::int64_t>{5000, 5000}));
  auto seen = Info(second);
  ASSERT_TRUE(seen && seen->recent);
  EXPECT_EQ(seen->recent->id, first.id());
  EXPECT_EQ(seen->recent->name, "玩家" + std::to_string(first.id()));
  auto history = second.client->Call("api/custom_mystery/history").As<::BlindBoxHistory>();
  ASSERT_TRUE(history && history->data && history->data->custom_mystery_history);
  const auto& list = *history->data->custom_mystery_history;
  ASSERT_EQ(list.size(), 2u);  // the limit keeps the newest
  EXPECT_EQ(list[0]->id, first.id());
  EXPECT_EQ(list[1]->id, second.id());
  EXPECT_EQ(list[1]->chips, 5000);
}

}  // namespace
}  // namespace server::testing
