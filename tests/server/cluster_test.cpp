// Two and four lunaveo-server nodes on one PostgreSQL database behind nginx, started by
// scripts/cluster.sh: a request counts once whichever node gets it (and however often), a
// login works on every node, a node killed under load loses nothing it acknowledged, and a
// database restart under load is answered "busy, try again" meanwhile and loses or doubles
// nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "server/store/store.h"
#include "tests/server/level_player.h"
#include "tests/support/cluster_script.h"

namespace server::testing {
namespace {

using namespace std::chrono_literals;

class ClusterTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (auto why = lunaveo_test::ClusterUnavailable(); !why.empty()) GTEST_SKIP() << why;
    cluster = std::make_unique<lunaveo_test::ClusterScript>(
        GetParam(), std::string("--threads 2 --server '") + LUNAVEO_SERVER_BINARY + "'");
    store = OpenPostgresStore(cluster->storeUrl());
  }
  void TearDown() override {
    store.reset();
    cluster.reset();
  }
  int nodes() const { return GetParam(); }

  // The exact bytes a client resends after a lost answer.
  struct Signed {
    std::string body;
    httplib::Headers headers;
  };
  static Signed Sign(TestClient& client, wire::ParamMap params) {
    wire::RequestSigner::AddServerCommonParams(params, "com.lunaveo.game", RealNow(), 100, client.udid());
    wire::RequestSigner::ServerSignature(client.authorization, params, TestClient::settings().authKey);
    return {wire::UrlCodec::EncodeForm(params), {{"authorization", client.authorization}}};
  }
  // Logs a guest in through node 1 and clears level 1 through node 2.
  std::int64_t ClearFirstLevel(TestClient& onFirst, TestClient& onSecond) {
    auto login = onFirst.GuestLogin().As<LoginBean>();
    EXPECT_TRUE(login && login->data);
    if (!login || !login->data) return 0;
    onSecond.authorization = onFirst.authorization;
    auto start = onSecond.Call("api/game/start").As<LifeGameBalance>();
    EXPECT_TRUE(start && start->data);
    if (!start || !start->data) return 0;
    const Game& game = *start->data->game;
    wire::ParamMap report = {{"level", "1"},
                             {"position", std::to_string(game.count)},
                             {"cut", "{}"},
                             {"fixed_position", std::to_string(game.fixities ? game.fixities->count : 0)},
                             {"fixed_cut", "{}"}};
    EXPECT_EQ(onFirst.Call("api/game/play", report).code(), 0);
    return login->data->user_id;
  }
  std::size_t LedgerRows(std::int64_t user, const std::string& reason) {
    std::size_t n = 0;
    for (const auto& row : store->Ledger(user)) n += row.reason == reason;
    return n;
  }
  // Every stored balance is what its player was last told (a change applied twice would have
  // paid twice, one lost would be missing) and is its ledger's sum.
  void ExpectStoredAsAcknowledged(const std::vector<Acknowledged>& players) {
    std::int64_t paid = 0;
    for (const auto& p : players) {
      SCOPED_TRACE(p.udid);
      ASSERT_NE(p.userId, 0);
      auto row = store->LoadPlayer(p.userId);
      ASSERT_TRUE(row);
      EXPECT_EQ(row->chips, p.chips);
      EXPECT_EQ(store->LedgerSum(p.userId), row->chips);
      paid += row->chips;
    }
    EXPECT_GT(paid, 0);
  }
  // A player stops at its first refusal: on a real clock the only one due is running out of
  // lives (they refill in minutes).
  static void ExpectOnlyRanOutOfLives(const std::vector<Acknowledged>& players) {
    for (const auto& p : players) {
      EXPECT_TRUE(p.refusal == 0 || p.refusal == codes::kNoLife) << p.udid << " refused " << p.refusal;
    }
  }
  // Players through nginx, each retrying lost and "busy" answers with the same bytes.
  struct Load {
    std::vector<Acknowledged> players;
    std::mutex mutex;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    std::int64_t Answers() {
      std::lock_guard lock(mutex);
      std::int64_t n = 0;
      for (const auto& p : players) n += p.answers;
      return n;
    }
    std::int64_t Retries() {
      std::lock_guard lock(mutex);
      std::int64_t n = 0;
      for (const auto& p : players) n += p.retries;
      return n;
    }
    void Finish() {
      stop = true;
      for (auto& t : threads) t.join();
    }
  };
  void StartLoad(Load& load, int players, const std::string& tag) {
    load.players.resize(static_cast<std::size_t>(players));
    for (int i = 0; i < players; ++i) load.players[i].udid = tag + "-" + std::to_string(GetParam()) + "-" + std::to_string(i);
    for (auto& p : load.players) {
      load.threads.emplace_back([&, port = cluster->nginxPort()] { Play(port, p, load.mutex, load.stop, 15s); });
    }
  }
  // Waits until the load has had `more` answers beyond what it had, or a few seconds passed.
  static void AwaitAnswers(Load& load, std::int64_t more) {
    const std::int64_t target = load.Answers() + more;
    for (int i = 0; i < 400 && load.Answers() < target; ++i) std::this_thread::sleep_for(10ms);
  }

  std::unique_ptr<lunaveo_test::ClusterScript> cluster;
  std::unique_ptr<Store> store;
};

TEST_P(ClusterTest, ARequestCountsOnceWhicheverNodesItReaches) {
  TestClient first(cluster->nodePort(1), "device-replay-" + std::to_string(nodes()), RealNow);
  TestClient second(cluster->nodePort(2), first.udid(), RealNow);
  const std::int64_t user = ClearFirstLevel(first, second);
  ASSERT_NE(user, 0);

  // A login from one node works on every node.
  for (int i = 1; i <= nodes(); ++i) {
    TestClient on(cluster->nodePort(i), first.udid(), RealNow);
    on.authorization = first.authorization;
    EXPECT_EQ(on.Call("api/configs").code(), 0) << "node " << i;
  }

  // The reward claimed on one node; its retry lands on each of the others and through nginx.
  Signed claim = Sign(first, TestClient::AdParams("0.2"));
  Reply answer = first.Send("api/game/end_ad", claim.body, claim.headers);
  ASSERT_EQ(answer.code(), 0) << answer.body;
  const auto version = store->LoadPlayer(user)->version;
  for (int i = 2; i <= nodes(); ++i) {
    TestClient on(cluster->nodePort(i), first.udid(), RealNow);
    EXPECT_EQ(on.Send("api/game/end_ad", claim.body, claim.headers).body, answer.body) << "node " << i;
  }
  TestClient balanced(cluster->nginxPort(), first.udid(), RealNow);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(balanced.Send("api/game/end_ad", claim.body, claim.headers).body, answer.body);
  EXPECT_EQ(store->LoadPlayer(user)->version, version);
  EXPECT_EQ(LedgerRows(user, "level_clear"), 1u);

  // Copies of one login at once, one to each node: one player, one token that works.
  TestClient newcomer(cluster->nginxPort(), "device-login-" + std::to_string(nodes()), RealNow);
  Signed login = Sign(newcomer, TestClient::LoginParams());
  std::vector<std::string> logins(static_cast<std::size_t>(nodes() * 2));
  {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < logins.size(); ++i) {
      threads.emplace_back([&, i] {
        TestClient on(cluster->nodePort(static_cast<int>(i) % nodes() + 1), newcomer.udid(), RealNow);
        logins[i] = on.Send("api/user/guest", login.body, {}).body;
      });
    }
    for (auto& t : threads) t.join();
  }
  auto bean = Reply{200, logins.front()}.As<LoginBean>();
  ASSERT_TRUE(bean && bean->code == 0 && bean->data) << logins.front();
  for (const auto& body : logins) EXPECT_EQ(body, logins.front());
  newcomer.authorization = bean->data->authorization;
  EXPECT_EQ(newcomer.Call("api/configs").code(), 0);
}

TEST_P(ClusterTest, ParallelCopiesAndParallelClaimsOnEveryNodePayOnce) {
  TestClient first(cluster->nodePort(1), "device-parallel-" + std::to_string(nodes()), RealNow);
  TestClient second(cluster->nodePort(2), first.udid(), RealNow);
  const std::int64_t user = ClearFirstLevel(first, second);
  ASSERT_NE(user, 0);

  // Twenty copies of one claim at once, spread over the nodes: one answer for all, paid once.
  Signed claim = Sign(first, TestClient::AdParams("0.3"));
  std::vector<Reply> copies(20);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    threads.emplace_back([&, i] {
      TestClient on(cluster->nodePort(static_cast<int>(i) % nodes() + 1), first.udid(), RealNow);
      copies[i] = on.Send("api/game/end_ad", claim.body, claim.headers);
    });
  }
  for (auto& t : threads) t.join();
  threads.clear();
  for (const auto& copy : copies) EXPECT_EQ(copy.body, copies.front().body);
  EXPECT_EQ(copies.front().code(), 0) << copies.front().body;
  EXPECT_EQ(LedgerRows(user, "level_clear"), 1u);

  // Level 2 cleared, then twenty different claims of its one reward at once.
  second.authorization = first.authorization;
  auto start = second.Call("api/game/start").As<LifeGameBalance>();
  ASSERT_TRUE(start && start->data);
  const Game& game = *start->data->game;
  ASSERT_EQ(game.level, 2);
  wire::ParamMap report = {{"level", "2"},
                           {"position", std::to_string(game.count)},
                           {"cut", "{}"},
                           {"fixed_position", std::to_string(game.fixities ? game.fixities->count : 0)},
                           {"fixed_cut", "{}"}};
  ASSERT_EQ(first.Call("api/game/play", report).code(), 0);
  std::vector<Signed> claims;
  for (int i = 0; i < 20; ++i) {
    auto params = TestClient::AdParams("0.3");
    // Unlike the claim above, which within its second these would repeat to the byte.
    params["network_click"] = std::to_string(100 + i);
    claims.push_back(Sign(first, params));
  }
  std::vector<int> codes(claims.size());
  for (std::size_t i = 0; i < claims.size(); ++i) {
    threads.emplace_back([&, i] {
      TestClient on(cluster->nodePort(static_cast<int>(i) % nodes() + 1), first.udid(), RealNow);
      // A claim that lost the race for the player to another node's is asked to try again;
      // the retry reads what the winner stored.
      Reply reply;
      for (int attempt = 0; attempt < 50; ++attempt) {
        reply = on.Send("api/game/end_ad", claims[i].body, claims[i].headers);
        if (!AskedToRetry(reply)) break;
        std::this_thread::sleep_for(20ms);
      }
      codes[i] = reply.code();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 1013), 19);
  EXPECT_EQ(LedgerRows(user, "level_clear"), 2u);
  EXPECT_EQ(store->LedgerSum(user), store->LoadPlayer(user)->chips);
}

TEST_P(ClusterTest, ANodeKilledUnderLoadLosesNothingAcknowledgedAndTheOthersGoOn) {
  Load load;
  StartLoad(load, 24, "kill");
  AwaitAnswers(load, 120);
  const std::int64_t before = load.Answers();
  ASSERT_GT(before, 50) << "the load did not get going";
  ASSERT_EQ(kill(cluster->nodePid(1), SIGKILL), 0);
  AwaitAnswers(load, 120);
  const std::int64_t after = load.Answers();
  load.Finish();
  EXPECT_GT(after - before, 50) << "the surviving nodes stopped answering";
  EXPECT_EQ(TestClient(cluster->nodePort(1), "probe", RealNow).Call("api/configs").status, 0) << "node 1 still answers";
  ExpectOnlyRanOutOfLives(load.players);
  ExpectStoredAsAcknowledged(load.players);
}

TEST_P(ClusterTest, ADatabaseRestartUnderLoadIsBusyMeanwhileAndLosesOrDoublesNothing) {
  Load load;
  StartLoad(load, 24, "restart");
  AwaitAnswers(load, 120);
  const std::int64_t before = load.Answers();
  ASSERT_GT(before, 50) << "the load did not get going";
  // Down until requests have been asked to try again (a quick restart may only stall them).
  ASSERT_EQ(cluster->Run("db-stop"), 0) << cluster->log();
  const std::int64_t stopped = load.Answers();
  for (int i = 0; i < 500 && load.Retries() < 50; ++i) std::this_thread::sleep_for(10ms);
  const std::int64_t whileDown = load.Answers();
  EXPECT_GE(load.Retries(), 50) << "no request met the restart";
  ASSERT_EQ(cluster->Run("db-start"), 0) << cluster->log();
  AwaitAnswers(load, 120);
  const std::int64_t after = load.Answers();
  load.Finish();
  // At most the requests whose commit was answered as the database went.
  EXPECT_LE(whileDown - stopped, 24) << "answered without a database";
  EXPECT_GT(after - whileDown, 50) << "the nodes did not recover";
  ExpectOnlyRanOutOfLives(load.players);
  ExpectStoredAsAcknowledged(load.players);
}

// A retired token is refused as expired, or as unknown once a node's housekeeping has purged it.
auto Refused() { return ::testing::AnyOf(codes::kExpiredToken, codes::kUnknownToken); }

// A newer login retires the player's older tokens on every node, whichever node issued which,
// and never the newest one. Without a grace the retirement takes effect at once.
TEST(ClusterTokens, ANewerLoginOnOneNodeRetiresTheOlderTokenOnTheOthers) {
  if (auto why = lunaveo_test::ClusterUnavailable(); !why.empty()) GTEST_SKIP() << why;
  char rulesPath[] = "/tmp/lunaveo-rules-XXXXXX";
  const int fd = mkstemp(rulesPath);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    FILE* out = popen((std::string("'") + LUNAVEO_SERVER_BINARY + "' --print-rules").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    pclose(out);
    auto rules = nlohmann::json::parse(text);
    rules["storage"]["token_grace_seconds"] = 0;
    std::ofstream(rulesPath) << rules.dump();
  }
  lunaveo_test::ClusterScript cluster(
      2, std::string("--threads 2 --config '") + rulesPath + "' --server '" + LUNAVEO_SERVER_BINARY + "'");
  std::filesystem::remove(rulesPath);
  auto on = [&](int node, const std::string& authorization) {
    TestClient client(cluster.nodePort(node), "device-tokens", RealNow);
    client.authorization = authorization;
    return client.Call("api/configs").code();
  };
  TestClient first(cluster.nodePort(1), "device-tokens", RealNow);
  ASSERT_EQ(first.GuestLogin().code(), 0);
  const std::string older = first.authorization;
  EXPECT_EQ(on(2, older), 0);  // node 2 now holds it

  // Logging in twice within a second would be one request.
  std::this_thread::sleep_for(1100ms);
  ASSERT_EQ(first.GuestLogin().code(), 0);
  const std::string newer = first.authorization;
  ASSERT_NE(newer, older);
  EXPECT_THAT(on(2, older), Refused());
  EXPECT_THAT(on(1, older), Refused());
  EXPECT_EQ(on(2, newer), 0);

  // The newest token is the one node 2 issued, which node 1 never saw issued.
  std::this_thread::sleep_for(1100ms);
  TestClient second(cluster.nodePort(2), "device-tokens", RealNow);
  ASSERT_EQ(second.GuestLogin().code(), 0);
  EXPECT_EQ(on(1, second.authorization), 0);
  EXPECT_THAT(on(1, newer), Refused());
}

INSTANTIATE_TEST_SUITE_P(Nodes, ClusterTest, ::testing::Values(2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Nodes"; });

}  // namespace
}  // namespace server::testing
