// Invitations over real HTTP: the invitation address binds the next new player from the
// visiting address to the inviter, once; invitees count once they played; the commission and
// the tasks pay once however often resent, claims not due are refused with nothing stored,
// and commission withdrawals go through the payout provider.
#include <gtest/gtest.h>

#include <httplib.h>

#include "tests/server/reward_fixture.h"

namespace server::testing {
namespace {

class InvitationsTest : public RewardTest {
 protected:
  void SetUp() override {
    RewardTest::SetUp();
    StartWithRules([](nlohmann::json& rules) {
      rules["invite"] = {{"active_levels", 1}, {"redeem_daily_count", 1}, {"landing_seconds", 600}};
      rules["config"]["custom_invite"] = {
          {"redeem", {{"1", 0.5}, {"2", 100.0}}},
          {"large_task", {{"target", 2}, {"reward", 2}}},
          {"small_task", {{"1", {{"target", 1}, {"reward", 1}}}, {"2", {{"target", 2.5}, {"reward", 5}}}}},
          {"cash_rate", 0.5}};
    });
  }
  // Opens the invitation address as a browser would; the HTTP status.
  int Visit(const std::string& url) {
    const std::string prefix = "http://127.0.0.1:" + std::to_string(server_->port());
    EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
    httplib::Client browser("127.0.0.1", server_->port());
    auto result = browser.Get(url.substr(prefix.size()));
    return result ? result->status : -1;
  }
  std::string UrlOf(std::int64_t id) {
    return "http://127.0.0.1:" + std::to_string(server_->port()) + "/invite/" + std::to_string(id);
  }
  std::shared_ptr<CustomInviteBean> Info(Player& p) {
    auto info = p.client->Call("api/custom_invite/info").As<InviteInfoBean>();
    EXPECT_TRUE(info && info->code == 0 && info->data && info->data->custom_invite);
    return info && info->data ? info->data->custom_invite : nullptr;
  }
  std::shared_ptr<ServerBean<InviteInfoBean>> Claim(Player& p, const char* path, wire::ParamMap params = {}) {
    NextSecond();
    return p.client->Call(path, params).As<InviteInfoBean>();
  }
  void WatchVideo(Player& p, const char* worth) {
    NextSecond();
    auto ad = p.client->Call("api/life/ad", TestClient::AdParams(worth)).As<LifeBalance>();
    ASSERT_TRUE(ad && ad->code == 0);
  }
};

TEST_F(InvitationsTest, TheAddressBindsOneNewPlayerOnceAndNeverItsOwner) {
  Player a = NewPlayer("inviter");
  auto mine = Info(a);
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->invite_url, UrlOf(a.id()));
  EXPECT_EQ(mine->invite_code, std::to_string(a.id()));
  EXPECT_EQ(mine->invite_by, "");

  // The owner opening its own page and logging in again stays unbound.
  EXPECT_EQ(Visit(mine->invite_url), 200);
  a.client->GuestLogin();
  EXPECT_EQ(Info(a)->invite_by, "");
  EXPECT_TRUE(Info(a)->invites->empty());

  // The next new player from that address is the invitee; its later logins change nothing.
  Player b = NewPlayer("invitee");
  EXPECT_EQ(Info(b)->invite_by, std::to_string(a.id()));
  NextSecond();
  b.client->GuestLogin();
  ASSERT_EQ(Info(a)->invites->size(), 1u);
  EXPECT_EQ(Info(a)->invites->at(0)->user_id, std::to_string(b.id()));

  // One visit brings one player: the one after is nobody's.
  Player c = NewPlayer("no-visit");
  EXPECT_EQ(Info(c)->invite_by, "");
  // A visit held longer than the rules keep it binds nobody either.
  EXPECT_EQ(Visit(UrlOf(a.id())), 200);
  now += 601;
  Player d = NewPlayer("too-late");
  EXPECT_EQ(Info(d)->invite_by, "");
  // A page of nobody is not found and binds nobody.
  EXPECT_EQ(Visit(UrlOf(a.id() + 1000)), 404);
  Player e = NewPlayer("unknown-inviter");
  EXPECT_EQ(Info(e)->invite_by, "");
  EXPECT_EQ(Info(a)->invites->size(), 1u);
}

TEST_F(InvitationsTest, InviteesCountOncePlayedAndTasksPayOnceWhenDue) {
  Player a = NewPlayer("tasks-inviter");
  ASSERT_EQ(Visit(UrlOf(a.id())), 200);
  Player b = NewPlayer("tasks-invitee");
  auto info = Info(a);
  ASSERT_EQ(info->invites->size(), 1u);
  EXPECT_EQ(info->invites->at(0)->active, 0);
  EXPECT_EQ(info->invites->at(0)->progress, 0);
  EXPECT_EQ(info->invites->at(0)->target, 1);
  EXPECT_EQ(info->invite_success, 0);

  // Not due: refused, and nothing of the inviter stored.
  Stored before = StoredOf(a.id());
  EXPECT_EQ(Claim(a, "api/custom_invite/small_task_claim", {{"order", "1"}})->code, 1013);
  EXPECT_EQ(Claim(a, "api/custom_invite/large_task_claim")->code, 1013);
  EXPECT_EQ(StoredOf(a.id()), before);

  // Videos before the invitee played earn once it has played.
  WatchVideo(b, "0.4");
  EXPECT_FLOAT_EQ(Info(a)->invite_cash, 0.0f);
  ClearLevel(b, true);
  WatchVideo(b, "0.6");
  info = Info(a);
  EXPECT_EQ(info->invite_success, 1);
  EXPECT_EQ(info->invites->at(0)->active, 1);
  EXPECT_FLOAT_EQ(info->invite_cash, 0.5f);  // half of 1 yuan
  EXPECT_FLOAT_EQ(info->invite_cash_today, 0.5f);
  EXPECT_FLOAT_EQ(info->invites->at(0)->reward_money, 0.5f);
  auto history = a.client->Call("api/custom_invite/cash_history").As<InviteCHistoryBean>();
  ASSERT_TRUE(history && history->data && history->data->custom_invite_cash_history);
  ASSERT_EQ(history->data->custom_invite_cash_history->size(), 1u);
  EXPECT_EQ(history->data->custom_invite_cash_history->at(0)->type, "ad");
  EXPECT_EQ(history->data->custom_invite_cash_history->at(0)->guest, std::to_string(b.id()));
  EXPECT_FLOAT_EQ(history->data->custom_invite_cash_history->at(0)->amount, 0.5f);

  // Due now: paid once, however often the same request comes.
  NextSecond();
  Signed claim = Sign(*a.client, {{"order", "1"}});
  Reply first = a.client->Send("api/custom_invite/small_task_claim", claim.body, claim.headers);
  auto claimed = first.As<InviteInfoBean>();
  ASSERT_TRUE(claimed && claimed->code == 0 && claimed->data) << first.body;
  EXPECT_FLOAT_EQ(claimed->data->custom_invite->invite_cash, 1.5f);
  EXPECT_EQ(claimed->data->custom_invite->task_claim_small->at("1"), 1);
  EXPECT_EQ(claimed->data->custom_invite->task_claim_small->at("2"), 0);
  EXPECT_EQ(a.client->Send("api/custom_invite/small_task_claim", claim.body, claim.headers).body, first.body);
  EXPECT_FLOAT_EQ(Info(a)->invite_cash, 1.5f);
  before = StoredOf(a.id());
  EXPECT_EQ(Claim(a, "api/custom_invite/small_task_claim", {{"order", "1"}})->code, 1013);
  EXPECT_EQ(Claim(a, "api/custom_invite/small_task_claim", {{"order", "2"}})->code, 1013);  // 2.5 needs 3
  EXPECT_EQ(Claim(a, "api/custom_invite/small_task_claim", {{"order", "9"}})->code, 1002);
  EXPECT_EQ(StoredOf(a.id()), before);

  // A second invitee that played makes the large task due.
  ASSERT_EQ(Visit(UrlOf(a.id())), 200);
  Player c = NewPlayer("tasks-invitee-2");
  ClearLevel(c, true);
  auto large = Claim(a, "api/custom_invite/large_task_claim");
  ASSERT_TRUE(large && large->code == 0 && large->data);
  EXPECT_EQ(large->data->custom_invite->task_claim_large, 1);
  EXPECT_EQ(large->data->custom_invite->invite_success, 2);
  EXPECT_FLOAT_EQ(large->data->custom_invite->invite_cash, 3.5f);
  EXPECT_EQ(Claim(a, "api/custom_invite/large_task_claim")->code, 1013);
}

TEST_F(InvitationsTest, CommissionWithdrawalsAreLimitedPaidOnceAndGivenBackWhenTheyFail) {
  payoutFailShare = 1;  // every transfer fails: the commission and the chance come back
  StartServer(rulesFile_.string());
  Player a = NewWechatPlayer("redeem-inviter");
  Player guest = NewPlayer("redeem-guest");
  ASSERT_EQ(Visit(UrlOf(a.id())), 200);
  Player b = NewPlayer("redeem-invitee");
  ClearLevel(b, true);
  WatchVideo(b, "1.2");  // 0.6 yuan of commission

  EXPECT_EQ(Claim(guest, "api/custom_invite/redeem", {{"order", "1"}})->code, 1201);  // no WeChat to pay
  Stored before = StoredOf(a.id());
  EXPECT_EQ(Claim(a, "api/custom_invite/redeem", {{"order", "2"}})->code, 1201);  // 100 yuan is more than earned
  EXPECT_EQ(StoredOf(a.id()), before);

  NextSecond();
  Signed redeem = Sign(*a.client, {{"order", "1"}});
  Reply first = a.client->Send("api/custom_invite/redeem", redeem.body, redeem.headers);
  auto redeemed = first.As<InviteInfoBean>();
  ASSERT_TRUE(redeemed && redeemed->code == 0 && redeemed->data) << first.body;
  EXPECT_NEAR(redeemed->data->custom_invite->invite_cash, 0.1f, 1e-6);
  EXPECT_EQ(redeemed->data->custom_invite->redeem_chance->at("1"), 0);
  EXPECT_EQ(a.client->Send("api/custom_invite/redeem", redeem.body, redeem.headers).body, first.body);
  EXPECT_EQ(db().Withdrawals(a.id(), 10).size(), 1u);

  WaitSettled(a.id());
  auto history = a.client->Call("api/custom_invite/redeem_history").As<InviteRHistoryBean>();
  ASSERT_TRUE(history && history->data && history->data->custom_invite_redeem_history);
  ASSERT_EQ(history->data->custom_invite_redeem_history->size(), 1u);
  EXPECT_EQ(history->data->custom_invite_redeem_history->at(0)->cash_id, 1);
  EXPECT_EQ(history->data->custom_invite_redeem_history->at(0)->status, kWithdrawalFailed);
  EXPECT_FLOAT_EQ(history->data->custom_invite_redeem_history->at(0)->money, 0.5f);
  // The balance's own history holds no commission withdrawal, and the balance is untouched.
  auto cash = a.client->Call("api/cash/history").As<CashHistoryBean>();
  ASSERT_TRUE(cash && cash->data && cash->data->cash_history);
  EXPECT_TRUE(cash->data->cash_history->empty());
  EXPECT_EQ(db().LedgerSum(a.id()), StoredOf(a.id()).chips);
  auto info = Info(a);
  EXPECT_NEAR(info->invite_cash, 0.6f, 1e-6);
  EXPECT_EQ(info->redeem_chance->at("1"), 1);
}

}  // namespace
}  // namespace server::testing
