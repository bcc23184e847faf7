#pragma once
// Helpers of the reward tests: a player logged in with the configuration, the level cleared
// the way the client reports it, the exact bytes of a request for a replay, and a snapshot of
// what the store holds of a player, to show that a refused claim stored nothing.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "client/net/wire/level_report.h"
#include "tests/server/server_fixture.h"

namespace server::testing {

class RewardTest : public ServerTest {
 protected:
  struct Player {
    std::unique_ptr<TestClient> client;
    std::shared_ptr<LoginBean> login;
    std::shared_ptr<ConfigBean> config;
    std::int64_t id() const { return login->user_id; }
  };

  Player NewPlayer(const std::string& udid) {
    Player p;
    p.client = NewClient(udid);
    auto login = p.client->GuestLogin().As<LoginBean>();
    EXPECT_TRUE(login && login->code == 0 && login->data);
    if (login) p.login = login->data;
    auto configs = p.client->Call("api/configs").As<Configs>();
    EXPECT_TRUE(configs && configs->data && configs->data->config);
    if (configs && configs->data) p.config = configs->data->config;
    return p;
  }

  // A player logged in through WeChat (whom a withdrawal can pay).
  Player NewWechatPlayer(const std::string& udid) {
    Player p;
    p.client = NewClient(udid);
    wire::ParamMap params = TestClient::LoginParams();
    params["code"] = "test_" + udid;
    auto login = p.client->Call("api/user/weixin", params).As<LoginBean>();
    EXPECT_TRUE(login && login->code == 0 && login->data);
    if (!login || !login->data) return p;
    p.login = login->data;
    p.client->authorization = p.login->authorization;
    auto configs = p.client->Call("api/configs").As<Configs>();
    if (configs && configs->data) p.config = configs->data->config;
    return p;
  }

  // Starts and finishes the player's level, cutting everything (or nothing); the last answer.
  std::shared_ptr<ServerBean<LifeGameBalance>> ClearLevel(Player& p, bool cutAll) {
    auto start = p.client->Call("api/game/start").As<LifeGameBalance>();
    EXPECT_TRUE(start && start->code == 0 && start->data);
    if (!start || !start->data) return nullptr;
    const Game game = *start->data->game;
    wire::LevelCuts cuts, fixedCuts;
    const int fixed = game.fixities ? game.fixities->count : 0;
    lastPoints = 0;
    lastCut.clear();
    auto cut = [&](const wire::OrderedMap<int32_t>& items, wire::ItemCuts& into) {
      for (const auto& [item, count] : items) {
        into[std::stoi(item)] = count;
        if (item != "1001" && item != "1002") lastCut[item] += count;
        if (p.config->rp_score->count(item)) lastPoints += count * p.config->rp_score->at(item);
      }
    };
    if (cutAll) {
      for (int position = 1; position <= game.count; ++position)
        cut(p.config->item_group->at(std::to_string(game.orders->at(position - 1))), cuts[position]);
      for (int f = 1; f <= fixed; ++f)
        cut(p.config->item_group_fixed->at(std::to_string(game.fixities->orders->at(f - 1))), fixedCuts[f]);
    }
    wire::ParamMap report = {{"level", std::to_string(game.level)},
                             {"position", std::to_string(game.count)},
                             {"cut", wire::LevelReport::ToText(cuts)},
                             {"fixed_position", std::to_string(fixed)},
                             {"fixed_cut", wire::LevelReport::ToText(fixedCuts)}};
    auto play = p.client->Call("api/game/play", report).As<LifeGameBalance>();
    EXPECT_TRUE(play && play->code == 0 && play->data);
    return play;
  }

  std::int64_t lastPoints = 0;  // score points of the items the last ClearLevel cut
  std::map<std::string, int> lastCut;  // the items it cut beside red packets, by id

  // What the store holds of a player: a refused claim leaves all of it as it was.
  struct Stored {
    std::int64_t version = 0;
    std::int64_t chips = 0;
    std::string state;
    std::size_t ledgerRows = 0;
    bool operator==(const Stored&) const = default;
  };
  Stored StoredOf(std::int64_t user) {
    auto row = db().LoadPlayer(user);
    EXPECT_TRUE(row);
    if (!row) return {};
    return {row->version, row->chips, row->state, db().Ledger(user).size()};
  }

  // Amounts of the player's ledger rows of one reason, in order.
  std::vector<std::int64_t> Rows(std::int64_t user, const std::string& reason) {
    std::vector<std::int64_t> amounts;
    for (const auto& row : db().Ledger(user))
      if (row.reason == reason) amounts.push_back(row.amount);
    return amounts;
  }

  // Waits (bounded) until the simulated transfers decided every withdrawal of the player.
  void WaitSettled(std::int64_t user) {
    for (int i = 0; i < 500; ++i) {
      bool pending = false;
      for (const auto& w : db().Withdrawals(user, 100)) pending |= w.status == kWithdrawalPending;
      if (!pending) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "withdrawals of player " << user << " still pending";
  }

  // Each call in its own second, so two calls with the same parameters stay two requests.
  void NextSecond() { now += 1; }
};

}  // namespace server::testing
