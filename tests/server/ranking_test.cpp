// The daily rankings over real HTTP: a day's table of players placed by score (ties to the
// first to reach it), paged, with each player's own row of today and yesterday, and the
// reward tables of the rules.
#include <gtest/gtest.h>

#include <httplib.h>

#include "client/net/wire/digest.h"
#include "tests/server/reward_fixture.h"

namespace server::testing {
namespace {

class RankingTest : public RewardTest {
 protected:
  void SetUp() override {
    RewardTest::SetUp();
    StartWithRules([](nlohmann::json& rules) {
      rules["rank"] = {{"cache_seconds", 30}, {"per_page", 2}, {"listed", 500},
                       {"invite", {{{"first", 1}, {"last", 1}, {"amount", 8}}}},
                       {"point", {{{"first", 1}, {"last", 1}, {"amount", 3}}, {{"first", 2}, {"last", 3}, {"amount", 1}}}}};
    });
  }
  std::shared_ptr<InviteRankList> List(Player& p, int page, const char* type, bool today) {
    auto list = p.client->Call("api/custom_rank/list", {{"page", std::to_string(page)}, {"type", type},
                                                        {"is_today", today ? "1" : "0"}}).As<InviteRankList>();
    EXPECT_TRUE(list && list->code == 0 && list->data && list->data->list);
    return list && list->data ? list->data : nullptr;
  }
  std::shared_ptr<InviteRankMine> Mine(Player& p) {
    auto info = p.client->Call("api/custom_rank/info").As<InviteRankInfo>();
    EXPECT_TRUE(info && info->code == 0 && info->data && info->data->custom_rank);
    return info && info->data ? info->data->custom_rank : nullptr;
  }
};

TEST_F(RankingTest, ADaysTableRanksByLevelsClearedWithYesterdaysResultTheNextDay) {
  // Levels each player clears, in the order given; "tie" reaches 2 after "second" does.
  struct Case {
    const char* udid;
    int levels;
  };
  const Case players[] = {{"second", 2}, {"first", 3}, {"tie", 2}, {"idle", 0}, {"fourth", 1}};
  std::map<std::string, Player> by;
  for (const auto& c : players) by.emplace(c.udid, NewPlayer(c.udid));
  for (const auto& c : players)
    for (int i = 0; i < c.levels; ++i) {
      NextSecond();
      ClearLevel(by.at(c.udid), false);
    }
  const std::vector<std::pair<std::string, int>> expected = {{"first", 3}, {"second", 2}, {"tie", 2}, {"fourth", 1}};
  auto rankOf = [&](const std::string& udid) {
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (expected[i].first == udid) return std::to_string(i + 1);
    return std::string();
  };

  Player& viewer = by.at("idle");
  std::vector<std::pair<std::string, int>> seen;
  for (int page = 1; page <= 3; ++page) {
    auto list = List(viewer, page, "point", true);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->total, 4);  // the idle player has no place
    EXPECT_EQ(list->page, page);
    EXPECT_EQ(list->expire_timestamp, std::to_string(now.load() + 30));
    EXPECT_LE(list->list->size(), 2u);
    for (const auto& item : *list->list) {
      EXPECT_EQ(item->rank, std::to_string(seen.size() + 1));
      // Guests have no names: the list is checked by its scores, the places by each own row below.
      seen.push_back({expected[seen.size()].first, static_cast<int>(item->score)});
    }
  }
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(List(viewer, 1, "invite", true)->list->empty());

  for (const auto& c : players) {
    SCOPED_TRACE(c.udid);
    auto mine = Mine(by.at(c.udid));
    ASSERT_TRUE(mine && mine->today && mine->today->point);
    EXPECT_EQ(mine->today->point->score, c.levels);
    EXPECT_EQ(mine->today->point->rank, rankOf(c.udid));
    EXPECT_EQ(mine->yesterday->point->score, 0);
    EXPECT_EQ(mine->yesterday->point->rank, "");
  }

  // The next day: today's table starts empty, yesterday's is the one above.
  now += 86400;
  EXPECT_TRUE(List(viewer, 1, "point", true)->list->empty());
  auto yesterday = List(viewer, 1, "point", false);
  ASSERT_EQ(yesterday->list->size(), 2u);
  EXPECT_EQ(yesterday->list->at(0)->score, 3);
  EXPECT_EQ(yesterday->total, 4);
  auto mine = Mine(by.at("tie"));
  EXPECT_EQ(mine->yesterday->point->score, 2);
  EXPECT_EQ(mine->yesterday->point->rank, "3");
  EXPECT_EQ(mine->today->point->score, 0);
  EXPECT_EQ(mine->today->point->rank, "");
}

TEST_F(RankingTest, InviteesScoreTheInviteTableAndTheRewardTablesAreTheRules) {
  Player a = NewPlayer("rank-inviter");
  httplib::Client browser("127.0.0.1", server_->port());
  for (const char* udid : {"rank-invitee-1", "rank-invitee-2"}) {
    auto page = browser.Get("/invite/" + std::to_string(a.id()));
    ASSERT_TRUE(page && page->status == 200);
    NewPlayer(udid);
  }
  auto list = List(a, 1, "invite", true);
  ASSERT_EQ(list->list->size(), 1u);
  EXPECT_EQ(list->list->at(0)->score, 2);
  EXPECT_EQ(list->list->at(0)->rank, "1");
  auto mine = Mine(a);
  EXPECT_EQ(mine->today->invite->score, 2);
  EXPECT_EQ(mine->today->invite->rank, "1");
  EXPECT_EQ(mine->today->invite->headimgurl, wire::Digest::Base64Encode(""));

  auto configs = a.client->Call("api/custom_rank/configs").As<InviteRankConfig>();
  ASSERT_TRUE(configs && configs->code == 0 && configs->data && configs->data->point && configs->data->invite);
  ASSERT_EQ(configs->data->point->size(), 2u);
  EXPECT_EQ(*configs->data->point->at(1)->rank, (std::vector<std::int32_t>{2, 3}));
  EXPECT_DOUBLE_EQ(configs->data->point->at(1)->amount, 1);
  ASSERT_EQ(configs->data->invite->size(), 1u);
  EXPECT_DOUBLE_EQ(configs->data->invite->at(0)->amount, 8);

  // A page of nothing, and pages and types the rankings do not have.
  EXPECT_TRUE(List(a, 9, "invite", true)->list->empty());
  EXPECT_EQ(a.client->Call("api/custom_rank/list", {{"page", "0"}, {"type", "point"}, {"is_today", "1"}}).code(), 1002);
  EXPECT_EQ(a.client->Call("api/custom_rank/list", {{"page", "1"}, {"type", "gold"}, {"is_today", "1"}}).code(), 1002);
}

}  // namespace
}  // namespace server::testing
