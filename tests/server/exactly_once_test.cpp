// A request the server applied is answered again with its first answer and never applied
// twice; one player's requests are applied one at a time.
#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "client/net/wire/level_report.h"
#include "tests/server/server_fixture.h"

namespace server::testing {
namespace {

class ExactlyOnceTest : public ServerTest {
 protected:
  // Logs a guest in and clears level 1 (every group reported with nothing cut).
  std::int64_t ClearFirstLevel(TestClient& client) {
    auto login = client.GuestLogin().As<LoginBean>();
    EXPECT_TRUE(login && login->data);
    auto start = client.Call("api/game/start").As<LifeGameBalance>();
    EXPECT_TRUE(start && start->data);
    const Game& game = *start->data->game;
    wire::ParamMap report = {{"level", "1"},
                             {"position", std::to_string(game.count)},
                             {"cut", "{}"},
                             {"fixed_position", std::to_string(game.fixities ? game.fixities->count : 0)},
                             {"fixed_cut", "{}"}};
    EXPECT_EQ(client.Call("api/game/play", report).code(), 0);
    return login->data->user_id;
  }

  // The exact bytes the client would resend after a lost answer.
  struct Signed {
    std::string body;
    httplib::Headers headers;
  };
  Signed Sign(TestClient& client, wire::ParamMap params) {
    wire::RequestSigner::AddServerCommonParams(params, "com.lunaveo.game", now.load(), 100, client.udid());
    wire::RequestSigner::ServerSignature(client.authorization, params, TestClient::settings().authKey);
    return {wire::UrlCodec::EncodeForm(params), {{"authorization", client.authorization}}};
  }

  // Runs `send` on `n` threads, each with its own connection, released together once every
  // connection is open, so the requests reach the server at the same moment rather than one
  // after another as the threads happen to start.
  void RunTogether(std::size_t n, const std::function<void(std::size_t, TestClient&)>& send) {
    std::latch ready(static_cast<std::ptrdiff_t>(n));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < n; ++i) {
      threads.emplace_back([&, i] {
        TestClient client(server_->port(), "parallel", [this] { return now.load(); });
        client.http().Get("/healthz");  // opens the kept-alive connection the request reuses
        ready.arrive_and_wait();
        send(i, client);
      });
    }
    for (auto& t : threads) t.join();
  }

  std::size_t LedgerRows(std::int64_t user, const std::string& reason) {
    std::size_t n = 0;
    for (const auto& row : db().Ledger(user)) n += row.reason == reason;
    return n;
  }
};

TEST_F(ExactlyOnceTest, ReplayedRequestIsAnsweredIdenticallyAndAppliedOnce) {
  auto client = NewClient("device-replay");
  std::int64_t user = ClearFirstLevel(*client);
  Signed claim = Sign(*client, TestClient::AdParams("0.2"));
  Reply first = client->Send("api/game/end_ad", claim.body, claim.headers);
  ASSERT_EQ(first.code(), 0);
  const auto version = db().LoadPlayer(user)->version;
  now += 3600;  // the retry comes much later, still within the accepted window
  Reply again = client->Send("api/game/end_ad", claim.body, claim.headers);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(db().LoadPlayer(user)->version, version);
  EXPECT_EQ(LedgerRows(user, "level_clear"), 1u);
  EXPECT_EQ(db().LedgerSum(user), db().LoadPlayer(user)->chips);
}

TEST_F(ExactlyOnceTest, NextLevelStartInTheSameSecondIsANewRequestButItsRetryIsNot) {
  // A level start has no parameters of its own: within one second of the clock, level 2's start
  // is byte for byte level 1's. It must start level 2, and only its own retry may be a replay.
  auto client = NewClient("device-quick-start");
  std::int64_t user = ClearFirstLevel(*client);
  Signed start = Sign(*client, {});
  const auto livesBefore = db().LoadPlayer(user)->version;
  Reply second = client->Send("api/game/start", start.body, start.headers);
  auto game = second.As<LifeGameBalance>();
  ASSERT_TRUE(game && game->data && game->data->game) << second.body;
  EXPECT_EQ(game->data->game->level, 2);
  EXPECT_GT(db().LoadPlayer(user)->version, livesBefore);
  const auto version = db().LoadPlayer(user)->version;
  Reply retry = client->Send("api/game/start", start.body, start.headers);
  EXPECT_EQ(retry.body, second.body);
  EXPECT_EQ(db().LoadPlayer(user)->version, version);
}

TEST_F(ExactlyOnceTest, ReplayedLoginGivesTheSameWorkingToken) {
  auto client = NewClient("device-login-replay");
  Signed login = Sign(*client, TestClient::LoginParams());
  login.headers.clear();
  Reply first = client->Send("api/user/guest", login.body, {});
  Reply again = client->Send("api/user/guest", login.body, {});
  ASSERT_EQ(first.code(), 0);
  EXPECT_EQ(again.body, first.body);
  client->authorization = first.As<LoginBean>()->data->authorization;
  EXPECT_EQ(client->Call("api/configs").code(), 0);
}

TEST_F(ExactlyOnceTest, TwentyParallelClaimsOfOneRewardPayOnce) {
  auto setup = NewClient("device-parallel");
  std::int64_t user = ClearFirstLevel(*setup);
  // Twenty different requests for the one level-clear red packet, all at once.
  std::vector<Signed> claims;
  for (int i = 0; i < 20; ++i) {
    auto params = TestClient::AdParams("0.3");
    params["network_click"] = std::to_string(i);
    claims.push_back(Sign(*setup, params));
  }
  std::vector<int> codes(claims.size());
  RunTogether(claims.size(), [&](std::size_t i, TestClient& client) {
    codes[i] = client.Send("api/game/end_ad", claims[i].body, claims[i].headers).code();
  });
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 1013), 19);
  EXPECT_EQ(LedgerRows(user, "level_clear"), 1u);
  EXPECT_EQ(db().LedgerSum(user), db().LoadPlayer(user)->chips);
}

TEST_F(ExactlyOnceTest, TwentyParallelCopiesOfOneRequestApplyOnceAndAnswerAlike) {
  auto setup = NewClient("device-parallel-copies");
  std::int64_t user = ClearFirstLevel(*setup);
  Signed claim = Sign(*setup, TestClient::AdParams("0.3"));
  std::vector<std::string> bodies(20);
  RunTogether(bodies.size(), [&](std::size_t i, TestClient& client) {
    bodies[i] = client.Send("api/game/end_ad", claim.body, claim.headers).body;
  });
  for (const auto& body : bodies) EXPECT_EQ(body, bodies.front());
  EXPECT_EQ((Reply{200, bodies.front()}.code()), 0);
  EXPECT_EQ(LedgerRows(user, "level_clear"), 1u);
}

TEST_F(ExactlyOnceTest, ParallelStartsSpendOneLife) {
  auto setup = NewClient("device-parallel-start");
  auto login = setup->GuestLogin().As<LoginBean>();
  ASSERT_TRUE(login && login->data);
  std::vector<Signed> starts;
  for (int i = 0; i < 10; ++i) {
    now += 1;  // distinct requests, not copies
    starts.push_back(Sign(*setup, {}));
  }
  std::vector<std::shared_ptr<ServerBean<LifeGameBalance>>> answers(starts.size());
  RunTogether(starts.size(), [&](std::size_t i, TestClient& client) {
    answers[i] = client.Send("api/game/start", starts[i].body, starts[i].headers).As<LifeGameBalance>();
  });
  const bool exempt = login->data->abtest_tags->at("cost_life") == "B";
  for (const auto& a : answers) {
    ASSERT_TRUE(a && a->code == 0 && a->data);
    // Lives = refilled + extra; a full bar minus at most the one life spent.
    EXPECT_EQ(a->data->life->extra, 0);
    std::int64_t refilled = std::min<std::int64_t>((now.load() - a->data->life->timestamp) / 600, 5);
    EXPECT_EQ(refilled, exempt ? 5 : 4);
  }
}

}  // namespace
}  // namespace server::testing
