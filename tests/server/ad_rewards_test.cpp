// The rewards a video pays on the game server: a life with its red packet, and auto-cut. Each
// has its daily limit, pays what the rules say, keeps the video's worth with the claim, and a
// replayed claim pays once.
#include <gtest/gtest.h>

#include <string>

#include "server/rules/game_rules.h"
#include "tests/server/reward_fixture.h"

namespace server::testing {
namespace {

// Sends the two kinds of video claim through the test client to a running server, then checks the
// replies against the stored ledger, reports and player record. Claim() moves the shared clock
// `now` on before it sends, so two claims in a row are two requests and not a replay. The limit
// tests start from the player's login data, use up a day's claims, see the next one refused, and
// add 86400 seconds to reach a new day. The replay test bypasses Claim() and sends one signed
// request twice.
class AdRewardsTest : public RewardTest {
 protected:
  // One claim per second of the server's clock: distinct requests, as a player's are.
  Reply Claim(Player& p, const std::string& path, const std::string& worth) {
    NextSecond();
    return p.client->Call(path, TestClient::AdParams(worth));
  }
};

TEST_F(AdRewardsTest, ALifeVideoPaysALifeAndTheRedPacketItsWorthEarnsFiveTimesADay) {
  Player p = NewPlayer("device-life-ad");
  ASSERT_TRUE(p.login && p.config && p.login->balance && p.login->life);
  const std::int64_t user = p.login->user_id;
  const auto& limit = *p.config->chips_limit->rpf_normal;
  // What the client shows before the answer is what the server pays.
  const std::int32_t expected = p.login->balance->GetNormalChips(0.2f, limit.min, limit.max);
  // With a zero here the balance check below would pass even if nothing were paid.
  ASSERT_GT(expected, 0);
  const std::int32_t extraBefore = p.login->life->extra;

  auto first = Claim(p, "api/life/ad", "0.2").As<LifeBalance>();
  ASSERT_TRUE(first && first->code == 0 && first->data && first->data->life && first->data->balance);
  EXPECT_EQ(first->data->life->extra, extraBefore + 1);
  EXPECT_EQ(first->data->life->ad_remain, 4);
  EXPECT_EQ(first->data->balance->chips, p.login->balance->chips + expected);
  // Must hold before back() is called, which is undefined on an empty ledger.
  ASSERT_EQ(LedgerRows(user, "life_ad"), 1u);
  EXPECT_EQ(db().Ledger(user).back().amount, expected);

  for (int i = 2; i <= 5; ++i) EXPECT_EQ(Claim(p, "api/life/ad", "0.1").code(), 0) << i;
  // Read after the fifth claim, so that the refused sixth has a balance to be compared with.
  const std::int64_t chipsAtLimit = db().LoadPlayer(user)->chips;
  EXPECT_EQ(Claim(p, "api/life/ad", "0.1").code(), codes::kNothingToClaim);
  EXPECT_EQ(db().LoadPlayer(user)->chips, chipsAtLimit);
  EXPECT_EQ(LedgerRows(user, "life_ad"), 5u);

  now += 86400;  // the next server day gives five more
  auto nextDay = Claim(p, "api/life/ad", "0.1").As<LifeBalance>();
  ASSERT_TRUE(nextDay && nextDay->code == 0 && nextDay->data);
  EXPECT_EQ(nextDay->data->life->ad_remain, 4);
  // Five claims on the first day plus one on the second; the refused sixth left no report.
  EXPECT_EQ(db().CountReports("ad_claim"), 6) << "every paid claim keeps its video";
}

TEST_F(AdRewardsTest, AutoCutIsTwoFreeSwitchesThenFiveVideosADay) {
  Player p = NewPlayer("device-auto-cut");
  ASSERT_TRUE(p.login && p.login->game);
  EXPECT_EQ(p.login->game->new_user_cut, 2);
  const std::int32_t perSwitch = 3;
  // Running total: 2 free switches and 5 videos at 3 levels each end 21 above the login value.
  std::int32_t levels = p.login->game->auto_cut;
  for (int i = 1; i <= 2; ++i) {
    NextSecond();
    auto free = p.client->Call("api/game/auto_free").As<LifeGameBalance>();
    ASSERT_TRUE(free && free->code == 0 && free->data && free->data->game) << i;
    levels += perSwitch;
    EXPECT_EQ(free->data->game->auto_cut, levels);
    EXPECT_EQ(free->data->game->new_user_cut, 2 - i);
  }
  // The third call gets a second of its own, so it is refused for new_user_cut being at 0 and not
  // mistaken for a repeat of the second switch.
  NextSecond();
  EXPECT_EQ(p.client->Call("api/game/auto_free").code(), codes::kNothingToClaim);

  for (int i = 1; i <= 5; ++i) {
    auto video = Claim(p, "api/game/auto_ad", "0.05").As<LifeGameBalance>();
    ASSERT_TRUE(video && video->code == 0 && video->data && video->data->game) << i;
    levels += perSwitch;
    EXPECT_EQ(video->data->game->auto_cut, levels);
    EXPECT_EQ(video->data->game->auto_ad_count, i);
  }
  EXPECT_EQ(Claim(p, "api/game/auto_ad", "0.05").code(), codes::kNothingToClaim);
  EXPECT_EQ(db().Ledger(p.login->user_id).size(), 0u) << "auto-cut pays no money";
  EXPECT_EQ(db().CountReports("ad_claim"), 5);
  now += 86400;
  EXPECT_EQ(Claim(p, "api/game/auto_ad", "0.05").code(), 0);
}

TEST_F(AdRewardsTest, AReplayedVideoClaimPaysOnce) {
  struct Case {
    const char* path;
    const char* device;
  };
  for (const Case& c : {Case{"api/life/ad", "device-replay-life"}, Case{"api/game/auto_ad", "device-replay-auto"}}) {
    Player p = NewPlayer(c.device);
    ASSERT_TRUE(p.login);
    const std::int64_t user = p.login->user_id;
    // The count is not per player: the second round starts with the first round's report already
    // in it.
    const auto claims = db().CountReports("ad_claim");
    NextSecond();
    // Signed once, so both sends carry the same body and headers.
    Signed claim = Sign(*p.client, TestClient::AdParams("0.3"));
    Reply first = p.client->Send(c.path, claim.body, claim.headers);
    ASSERT_EQ(first.code(), 0) << c.path << first.body;
    const auto version = db().LoadPlayer(user)->version;
    now += 60;  // the retry comes later, within the accepted window
    Reply again = p.client->Send(c.path, claim.body, claim.headers);
    EXPECT_EQ(again.body, first.body) << c.path;
    EXPECT_EQ(db().LoadPlayer(user)->version, version) << c.path;
    EXPECT_EQ(db().CountReports("ad_claim"), claims + 1) << c.path;
    EXPECT_EQ(db().LedgerSum(user), db().LoadPlayer(user)->chips) << c.path;
  }
}

}  // namespace
}  // namespace server::testing
