// Withdrawals move real money: an application takes the chips and records the withdrawal in
// one transaction, the simulated WeChat transfer pays it later or fails it, a failure gives the
// chips back with a ledger row, the history shows each state, and a resent application pays
// once.
#include <gtest/gtest.h>

#include <thread>

#include "server/payouts.h"
#include "tests/server/reward_fixture.h"

namespace server::testing {
namespace {

// Runs withdrawals from earning to settlement: StartWith() sets the rules and starts the server,
// Earn() gives the player chips, Apply() asks for a tier, and WaitSettled() holds the test until
// the simulated transfer has paid or failed. Results are read from the replies, the ledger, the
// withdrawal history and the transfer journal. The tests set payoutDelay and payoutFailShare
// before the server starts, and change the delay only ahead of a restart. Apply() and Earn() each
// move the clock on first, so that repeated calls are separate requests; a resend has to go
// through Sign() and Send().
class CashOutTest : public RewardTest {
 protected:
  // Free chips to withdraw: the small target pays `chips` a claim, with no cooldown.
  void StartWith(std::int64_t chips, const std::function<void(nlohmann::json&)>& more = nullptr) {
    // The edit captures `chips` and `more` by reference, so it has to run before StartWithRules
    // returns.
    StartWithRules([&](nlohmann::json& rules) {
      rules["online_small"] = {{"chips", std::vector<std::int64_t>(5, chips)}, {"cooldown_seconds", 0}};
      // Applied last, so a test's own edit can override the values set above.
      if (more) more(rules);
    });
  }
  // A failed ASSERT leaves only this helper; the calling test goes on without the chips.
  void Earn(Player& p) {
    NextSecond();
    ASSERT_EQ(p.client->Call("api/online/small").code(), 0);
  }
  std::shared_ptr<ServerBean<CashApply>> Apply(Player& p, int tier) {
    NextSecond();
    return p.client->Call("api/cash/apply", {{"cash_id", std::to_string(tier)}}).As<CashApply>();
  }
  std::vector<std::shared_ptr<CashHistory>> History(Player& p) {
    auto history = p.client->Call("api/cash/history").As<CashHistoryBean>();
    // EXPECT and not ASSERT, because gtest's ASSERT can't be used in a function that returns a
    // value. The next line then turns a bad reply into an empty list, so callers check the size or
    // use at() before they read an entry.
    EXPECT_TRUE(history && history->code == 0 && history->data && history->data->cash_history);
    if (!history || !history->data || !history->data->cash_history) return {};
    return *history->data->cash_history;
  }
  // Waits (a few seconds at most) until no withdrawal of the player is pending.
  // After a restart: the same player, through the new port.
  void Reconnect(Player& p) {
    // Keeps the device id and the authorization, so the player goes on without a new login. Call
    // it after StartServer, when the new port is known.
    auto client = NewClient(p.client->udid());
    client->authorization = p.client->authorization;
    p.client = std::move(client);
  }
  std::string Journal() const { return (dataDir_ / "simulated_wechat_transfers.log").string(); }
};

TEST_F(CashOutTest, AWithdrawalTakesItsChipsAtOnceIsPaidLaterAndAResentOnePaysOnce) {
  // Long enough for the resend and the pending checks below to run before the transfer is decided.
  payoutDelay = std::chrono::milliseconds(400);
  StartWith(5000);
  Player p = NewWechatPlayer("cash-paid");
  Earn(p);
  auto info = p.client->Call("api/cash/info").As<CashApply>();
  ASSERT_TRUE(info && info->data && info->data->cash && info->data->cash->count);
  EXPECT_EQ(info->data->cash->count->at("500"), 1);  // a daily tier: once a day
  EXPECT_EQ(info->data->cash->count->at("501"), 1);  // the others once in all
  EXPECT_EQ(info->data->balance->chips, 5000);

  NextSecond();
  Signed apply = Sign(*p.client, {{"cash_id", "500"}});
  Reply first = p.client->Send("api/cash/apply", apply.body, apply.headers);
  auto applied = first.As<CashApply>();
  ASSERT_TRUE(applied && applied->code == 0 && applied->data) << first.body;
  // 5000 earned less the 3000 of tier 500; the chips are gone while the transfer is still open.
  EXPECT_EQ(applied->data->balance->chips, 2000);
  EXPECT_EQ(applied->data->cash->count->at("500"), 0);
  EXPECT_EQ(applied->data->cash->cash_daily_count, 1);
  EXPECT_FLOAT_EQ(applied->data->cash->cash_total_money, 0.3f);
  EXPECT_EQ(p.client->Send("api/cash/apply", apply.body, apply.headers).body, first.body);

  // Taken at once, paid later: "提现中" until the transfer is decided.
  auto history = History(p);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]->status, kWithdrawalPending);
  EXPECT_EQ(history[0]->cash_id, 500);
  EXPECT_EQ(history[0]->chips, 3000);
  EXPECT_FLOAT_EQ(history[0]->money, 0.3f);
  // Holds because nothing has moved the clock since the application.
  EXPECT_EQ(history[0]->timestamp, now.load());
  EXPECT_EQ(Rows(p.id(), "cash_apply"), std::vector<std::int64_t>{-3000});

  WaitSettled(p.id());
  history = History(p);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]->status, kWithdrawalPaid);  // "已到账"
  auto journal = SimulatedWechatTransfer::ReadJournal(Journal());
  ASSERT_EQ(journal.size(), 1u);
  // One journal entry with a single outcome: the resent application started no second transfer.
  EXPECT_EQ(journal.begin()->second, std::vector<std::string>{"paid"});
  EXPECT_EQ(db().LedgerSum(p.id()), 2000);
  EXPECT_TRUE(Rows(p.id(), "cash_refund").empty());
}

TEST_F(CashOutTest, AFailedPayoutGivesTheChipsAndTheTierBackWithALedgerRow) {
  // A share of 1 makes every transfer fail.
  payoutFailShare = 1;
  StartWith(5000);
  Player p = NewWechatPlayer("cash-failed");
  Earn(p);
  auto applied = Apply(p, 500);
  ASSERT_TRUE(applied && applied->code == 0 && applied->data);
  WaitSettled(p.id());
  auto history = History(p);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]->status, kWithdrawalFailed);  // "失败"
  // The debit row stays and the refund is a row of its own, so the ledger sums to 5000 - 3000 +
  // 3000 = 5000.
  EXPECT_EQ(Rows(p.id(), "cash_apply"), std::vector<std::int64_t>{-3000});
  EXPECT_EQ(Rows(p.id(), "cash_refund"), std::vector<std::int64_t>{3000});
  EXPECT_EQ(db().LedgerSum(p.id()), 5000);
  EXPECT_EQ(db().LoadPlayer(p.id())->chips, 5000);
  auto info = p.client->Call("api/cash/info").As<CashApply>();
  ASSERT_TRUE(info && info->data);
  EXPECT_EQ(info->data->balance->chips, 5000);
  // A failed withdrawal uses up neither the tier nor the day's count.
  EXPECT_EQ(info->data->cash->count->at("500"), 1);
  EXPECT_EQ(info->data->cash->cash_daily_count, 0);
  EXPECT_FLOAT_EQ(info->data->cash->cash_total_money, 0);
}

TEST_F(CashOutTest, ApplicationsTheRulesRefuseStoreNothing) {
  // Enough for all three tiers taken below: 100000 + 500000 + 3000 = 603000. A refusal of this
  // player is therefore never for lack of chips.
  StartWith(1200000, [](nlohmann::json& rules) {
    rules["cash"]["daily_count"] = 3;
    rules["config"]["cash_ad"]["day1"] = {{"500", 0}, {"501", 2}};
  });
  Player guest = NewPlayer("cash-guest");
  // The guest has chips, so the refusal can only come from the missing WeChat account. The poor
  // player is the reverse: an account, but no Earn().
  Earn(guest);
  Player poor = NewWechatPlayer("cash-poor");
  Player rich = NewWechatPlayer("cash-rich");
  Earn(rich);
  // Several reasons share code 1201, so each call is placed where just the reason it names
  // applies. The stored state and the number of withdrawals must be the same before and after.
  auto refused = [&](Player& p, int tier, int code, const char* why) {
    SCOPED_TRACE(why);
    const Stored before = StoredOf(p.id());
    const auto withdrawals = db().Withdrawals(p.id(), 100).size();
    auto reply = Apply(p, tier);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, code);
    EXPECT_EQ(StoredOf(p.id()), before);
    EXPECT_EQ(db().Withdrawals(p.id(), 100).size(), withdrawals);
  };
  refused(guest, 500, 1201, "a guest has no WeChat account to pay");
  refused(poor, 500, 1201, "balance below the tier");
  refused(rich, 999, 1002, "no such tier");
  refused(rich, 502, 1201, "tier 501 comes first");
  refused(rich, 501, 1201, "two videos needed today");
  // These videos meet the two that tier 501 asks for, and they also pay chips, which the final
  // balance has to include.
  for (int i = 0; i < 2; ++i) {
    NextSecond();
    ASSERT_EQ(rich.client->Call("api/packet/normal", TestClient::AdParams("0.1")).code(), 0);
  }
  ASSERT_EQ(Apply(rich, 501)->code, 0);
  refused(rich, 501, 1201, "tier 501 once in all");
  // Refused above, accepted now that tier 501 has been taken.
  ASSERT_EQ(Apply(rich, 502)->code, 0);
  ASSERT_EQ(Apply(rich, 500)->code, 0);
  refused(rich, 503, 1201, "three withdrawals a day");
  WaitSettled(rich.id());
  EXPECT_EQ(db().LedgerSum(rich.id()), db().LoadPlayer(rich.id())->chips);
  // 1200000 - 603000 leaves 597000, plus what the two videos paid.
  EXPECT_EQ(db().LoadPlayer(rich.id())->chips, 1200000 - 100000 - 500000 - 3000 +
                                                   static_cast<std::int64_t>(Rows(rich.id(), "bubble_normal")[0]) +
                                                   Rows(rich.id(), "bubble_normal")[1]);

  // The next day the daily tier and the day's count are there again.
  now += 86400;
  auto info = rich.client->Call("api/cash/info").As<CashApply>();
  ASSERT_TRUE(info && info->data);
  EXPECT_EQ(info->data->cash->count->at("500"), 1);
  // Tier 501 is not a daily one, so it stays used up on the new day.
  EXPECT_EQ(info->data->cash->count->at("501"), 0);
  EXPECT_EQ(info->data->cash->cash_daily_count, 0);
}

TEST_F(CashOutTest, PayoutsLeftPendingByAStopAreSettledOnceAfterTheRestart) {
  payoutDelay = std::chrono::hours(1);  // nothing is decided before the stop
  StartWith(5000);
  Player p = NewWechatPlayer("cash-restart");
  Earn(p);
  ASSERT_EQ(Apply(p, 500)->code, 0);
  ASSERT_EQ(History(p).at(0)->status, kWithdrawalPending);
  db_.reset();
  // The withdrawal was made under the one-hour delay; the restarted server settles it under this
  // shorter one.
  payoutDelay = std::chrono::milliseconds(20);
  StartServer(rulesFile_);
  Reconnect(p);
  WaitSettled(p.id());
  EXPECT_EQ(History(p).at(0)->status, kWithdrawalPaid);
  StartServer(rulesFile_);  // and a further restart settles nothing again
  auto journal = SimulatedWechatTransfer::ReadJournal(Journal());
  ASSERT_EQ(journal.size(), 1u);
  // A second settlement by the last restart would show as another outcome under the same key.
  EXPECT_EQ(journal.begin()->second.size(), 1u);
  EXPECT_EQ(db().LedgerSum(p.id()), 2000);
}

}  // namespace
}  // namespace server::testing
