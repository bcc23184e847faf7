// Collection exchanges spend only the items the player really cut (counted from the level
// reports), pay the red packet of their video, and fill the rebate money, which is withdrawn
// through the payout provider once the progress is full.
#include <gtest/gtest.h>

#include <thread>

#include "tests/server/reward_fixture.h"

namespace server::testing {
namespace {

// Drives the exchange and rebate calls as a client would and checks each answer against what the
// store then holds. Every exchange is set to cost one item and give 60 progress, so the tests can
// work with whatever items the cleared levels happen to yield. lastCut, read after ClearLevel,
// gives the expected item counts; RedeemOf reads the panel and Exchange spends from it. Refusals
// must leave the stored state equal to what it was, while payments must show in the answer.
class CollectionsTest : public RewardTest {
 protected:
  void SetUp() override {
    RewardTest::SetUp();
    payoutFailShare = 1;  // every rebate payout fails, so its refund shows
    // One exchange per item id, each needing one of that item.
    StartWithRules([](nlohmann::json& rules) {
      nlohmann::json exchanges = nlohmann::json::object();
      for (int id = 1003; id <= 1019; ++id) exchanges[std::to_string(id)] = {{"items", {{std::to_string(id), 1}}}, {"progress", 60}};
      for (int id = 1101; id <= 1104; ++id) exchanges[std::to_string(id)] = {{"items", {{std::to_string(id), 1}}}, {"progress", 60}};
      // Replaces the whole table, so an id outside the two ranges, such as 99, has no exchange.
      rules["config"]["redeem"] = exchanges;
      // Two exchanges at 0.1 make exactly the 0.2 of min_cash, so the rebate test needs just two
      // items.
      rules["redeem"] = {{"cash_per_exchange", 0.1}, {"min_cash", 0.2}};
    });
  }
  std::shared_ptr<RedeemBean> RedeemOf(Player& p) {
    auto info = p.client->Call("api/redeem/info").As<RedeemBalance>();
    EXPECT_TRUE(info && info->code == 0 && info->data && info->data->redeem);
    return info && info->data ? info->data->redeem : nullptr;
  }
  // Without the step to a new second, two exchanges of one item could be byte for byte the same
  // request and count once.
  std::shared_ptr<ServerBean<RedeemBalance>> Exchange(Player& p, const std::string& order) {
    NextSecond();
    auto params = TestClient::AdParams("0.1");
    params["order"] = order;
    return p.client->Call("api/redeem/redeem", params).As<RedeemBalance>();
  }
};

TEST_F(CollectionsTest, AnExchangeSpendsOnlyItemsThePlayerReallyCut) {
  Player p = NewWechatPlayer("collector");
  ClearLevel(p, true);
  std::map<std::string, int> cut = lastCut;
  auto redeem = RedeemOf(p);
  ASSERT_TRUE(redeem && redeem->items);
  for (const auto& [id, count] : cut) EXPECT_EQ(redeem->items->at(id), count) << id;
  // The loop above shows that each cut item is there; the size shows that nothing else is.
  EXPECT_EQ(redeem->items->size(), cut.size());
  EXPECT_EQ(redeem->redeem_progress, 0);
  EXPECT_EQ(redeem->cash, "0.00");

  auto refused = [&](const std::string& order, int code) {
    const Stored before = StoredOf(p.id());
    auto reply = Exchange(p, order);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, code) << order;
    EXPECT_EQ(StoredOf(p.id()), before) << order;
  };
  std::string missing;
  // Picks an id that has an exchange but was not cut, so the refusal is about the item and not the
  // exchange.
  for (int id = 1003; id <= 1019 && missing.empty(); ++id)
    if (!cut.count(std::to_string(id))) missing = std::to_string(id);
  ASSERT_FALSE(missing.empty());
  refused(missing, 1013);  // never cut
  refused("99", 1002);     // no such exchange

  const std::string owned = cut.begin()->first;
  // The packet the panel shows, from the balance record it holds.
  auto info = p.client->Call("api/redeem/info").As<RedeemBalance>();
  ASSERT_TRUE(info && info->data && info->data->balance);
  const Balance& balance = *info->data->balance;
  // Worked out from the record as it stood before the exchange; 0.1f matches the "0.1" that
  // Exchange sends.
  const std::int64_t shown =
      balance.GetNormalChips(0.1f, p.config->chips_limit->rpf_normal->min, p.config->chips_limit->rpf_normal->max);
  auto paid = Exchange(p, owned);
  ASSERT_TRUE(paid && paid->code == 0 && paid->data);
  EXPECT_EQ(paid->data->redeem->items->at(owned), cut.at(owned) - 1);
  EXPECT_EQ(paid->data->redeem->redeem_progress, 60);
  EXPECT_EQ(paid->data->redeem->cash, "0.10");
  EXPECT_EQ(Rows(p.id(), "redeem"), std::vector<std::int64_t>{shown});
  EXPECT_EQ(paid->data->balance->chips, balance.chips + shown);
  // With 3 cut, one went above and this spends the other 2.
  for (int left = cut.at(owned) - 1; left > 0; --left) ASSERT_EQ(Exchange(p, owned)->code, 0);
  refused(owned, 1013);  // all of them spent
  EXPECT_EQ(RedeemOf(p)->items->at(owned), 0);
}

TEST_F(CollectionsTest, TheRebateIsWithdrawnOnlyOnceTheProgressIsFullAndAFailedPayoutGivesItBack) {
  Player p = NewWechatPlayer("rebate");
  std::map<std::string, int> cut;
  // One level may yield a single kind of item, so up to three are cleared until there are two
  // kinds to exchange.
  for (int level = 0; level < 3 && cut.size() < 2; ++level) {
    ClearLevel(p, true);
    for (const auto& [id, count] : lastCut) cut[id] += count;
  }
  ASSERT_GE(cut.size(), 2u);
  NextSecond();
  Stored before = StoredOf(p.id());
  EXPECT_EQ(p.client->Call("api/redeem/apply").code(), 1201);  // progress not full
  EXPECT_EQ(StoredOf(p.id()), before);

  auto it = cut.begin();
  ASSERT_EQ(Exchange(p, it->first)->code, 0);
  ASSERT_EQ(Exchange(p, (++it)->first)->code, 0);
  EXPECT_EQ(RedeemOf(p)->redeem_progress, 100);  // 60 + 60, full

  NextSecond();
  auto applied = p.client->Call("api/redeem/apply").As<RedeemBalance>();
  ASSERT_TRUE(applied && applied->code == 0 && applied->data);
  EXPECT_EQ(applied->data->redeem->cash, "0.00");
  EXPECT_EQ(applied->data->redeem->redeem_progress, 0);
  auto withdrawals = db().Withdrawals(p.id(), 10);
  ASSERT_EQ(withdrawals.size(), 1u);
  EXPECT_EQ(withdrawals[0].cashId, kRebateCashId);
  EXPECT_DOUBLE_EQ(withdrawals[0].money, 0.2);
  EXPECT_EQ(withdrawals[0].chips, 0);

  // The payout settles in the background, so this polls for about five seconds; if it is still
  // pending then, the next check fails.
  for (int i = 0; i < 500 && db().FindWithdrawal(withdrawals[0].tradeNo)->status == kWithdrawalPending; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(db().FindWithdrawal(withdrawals[0].tradeNo)->status, kWithdrawalFailed);
  auto back = RedeemOf(p);
  EXPECT_EQ(back->cash, "0.20");
  EXPECT_EQ(back->redeem_progress, 100);
  EXPECT_EQ(db().LedgerSum(p.id()), db().LoadPlayer(p.id())->chips);
}

}  // namespace
}  // namespace server::testing
