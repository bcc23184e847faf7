// A request the server applied is answered again with its first answer and never applied
// twice; one player's requests are applied one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

#include "client/net/wire/level_report.h"
#include "tests/server/level_player.h"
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

  // Sends every request at once, each over a connection of its own; the answers in order.
  // The threads are released together once every connection is open, so the requests reach
  // the server at the same moment rather than one after another as the threads start.
  std::vector<Reply> SendAtOnce(const std::string& path, const std::string& udid, const std::vector<Signed>& requests) {
    std::vector<Reply> answers(requests.size());
    std::latch ready(static_cast<std::ptrdiff_t>(requests.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      threads.emplace_back([&, i] {
        TestClient client(server_->port(), udid, [this] { return now.load(); });
        client.http().Get("/healthz");  // opens the kept-alive connection the request reuses
        ready.arrive_and_wait();
        // As a client does: an answer lost or "busy, try again" (a copy still on its way to the
        // store) is asked for again with the same bytes, so every copy ends with a real answer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
          answers[i] = client.Send(path, requests[i].body, requests[i].headers);
        } while (AskedToRetry(answers[i]) && std::chrono::steady_clock::now() < deadline);
      });
    }
    for (auto& t : threads) t.join();
    return answers;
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

// Writings of one signed body that decode to the same signed pairs.
std::vector<std::pair<const char*, std::string>> ReEncodings(const std::string& body) {
  std::vector<std::string> pairs;
  for (std::size_t start = 0; start <= body.size();) {
    std::size_t end = std::min(body.find('&', start), body.size());
    pairs.push_back(body.substr(start, end - start));
    start = end + 1;
  }
  auto join = [](const std::vector<std::string>& list) {
    std::string out;
    for (const auto& p : list) out += (out.empty() ? "" : "&") + p;
    return out;
  };
  auto reversed = pairs;
  std::reverse(reversed.begin(), reversed.end());
  auto escapeFirst = [&](const std::string& from, const std::string& to) {
    std::string out = body;
    out.replace(out.find(from), from.size(), to);
    return out;
  };
  return {
      {"another order", join(reversed)},
      {"a trailing &", body + "&"},
      {"a leading &", "&" + body},
      {"an empty pair inside", escapeFirst("&", "&&")},
      {"a letter of a value escaped", escapeFirst("=topon", "=%74opon")},
      {"a letter of a name escaped", escapeFirst("ad_source=", "%61d_source=")},
      {"a lower-case escape", escapeFirst("=topon", "=%74op%6fn")},
  };
}

TEST_F(ExactlyOnceTest, ReEncodedCopiesOfOneClaimArePaidOnce) {
  auto client = NewClient("device-re-encoded");
  std::int64_t user = ClearFirstLevel(*client);
  Signed claim = Sign(*client, TestClient::AdParams("0.2"));
  Reply first = client->Send("api/packet/normal", claim.body, claim.headers);
  ASSERT_EQ(first.code(), 0) << first.body;
  for (const auto& [name, body] : ReEncodings(claim.body)) {
    ASSERT_NE(body, claim.body) << name;
    Reply copy = client->Send("api/packet/normal", body, claim.headers);
    EXPECT_EQ(copy.body, first.body) << name;
  }
  EXPECT_EQ(LedgerRows(user, "bubble_normal"), 1u);
  EXPECT_EQ(db().LedgerSum(user), db().LoadPlayer(user)->chips);
}

TEST_F(ExactlyOnceTest, FiftyParallelReEncodingsOfOneClaimPayOnce) {
  auto setup = NewClient("device-re-encoded-parallel");
  std::int64_t user = ClearFirstLevel(*setup);
  Signed claim = Sign(*setup, TestClient::AdParams("0.2"));
  // Fifty distinct bodies: each a run of stray "&" of its own length.
  std::vector<Signed> copies(50, claim);
  for (std::size_t i = 0; i < copies.size(); ++i) copies[i].body += std::string(i + 1, '&');
  std::vector<std::string> answers;
  for (const auto& reply : SendAtOnce("api/packet/normal", setup->udid(), copies)) answers.push_back(reply.body);
  EXPECT_EQ((Reply{200, answers.front()}.code()), 0) << answers.front();
  for (const auto& answer : answers) EXPECT_EQ(answer, answers.front());
  EXPECT_EQ(LedgerRows(user, "bubble_normal"), 1u);
  EXPECT_EQ(db().LedgerSum(user), db().LoadPlayer(user)->chips);
}

TEST_F(ExactlyOnceTest, TheSameClaimSignedWithTheOlderTokenIsTheSameClaim) {
  auto client = NewClient("device-two-tokens");
  std::int64_t user = ClearFirstLevel(*client);
  Signed claim = Sign(*client, TestClient::AdParams("0.2"));
  ASSERT_EQ(client->Send("api/packet/normal", claim.body, claim.headers).code(), 0);
  // A newer login; the older token still serves within its grace, and signing the very same
  // pairs with either token is one request.
  ASSERT_EQ(client->Login("api/user/auto_login").code(), 0);
  Signed again = Sign(*client, wire::UrlCodec::DecodeForm(claim.body));
  ASSERT_NE(again.body, claim.body);
  EXPECT_EQ(client->Send("api/packet/normal", again.body, again.headers).code(), 0);
  EXPECT_EQ(LedgerRows(user, "bubble_normal"), 1u);
}

TEST_F(ExactlyOnceTest, AReportToTheGameServerSentAgainIsStoredOnce) {
  auto client = NewClient("device-fraud-report");
  ASSERT_EQ(client->GuestLogin().code(), 0);
  Signed report = Sign(*client, {{"type", "1"}, {"token", "risk-token"}});
  for (const std::string& body : {report.body, report.body, report.body + "&"}) {
    EXPECT_EQ(client->Send("api/anti/fraud", body, report.headers).code(), 0);
  }
  EXPECT_EQ(db().CountReports("anti/fraud"), 1);
  now += 1;  // the next report is another
  EXPECT_EQ(client->Call("api/anti/fraud", {{"type", "1"}, {"token", "risk-token"}}).code(), 0);
  EXPECT_EQ(db().CountReports("anti/fraud"), 2);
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
  std::vector<int> codes;
  for (const auto& reply : SendAtOnce("api/game/end_ad", setup->udid(), claims)) codes.push_back(reply.code());
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 1013), 19);
  EXPECT_EQ(LedgerRows(user, "level_clear"), 1u);
  EXPECT_EQ(db().LedgerSum(user), db().LoadPlayer(user)->chips);
}

TEST_F(ExactlyOnceTest, TwentyParallelCopiesOfOneRequestApplyOnceAndAnswerAlike) {
  auto setup = NewClient("device-parallel-copies");
  std::int64_t user = ClearFirstLevel(*setup);
  Signed claim = Sign(*setup, TestClient::AdParams("0.3"));
  std::vector<std::string> bodies;
  for (const auto& reply : SendAtOnce("api/game/end_ad", setup->udid(), std::vector<Signed>(20, claim))) {
    bodies.push_back(reply.body);
  }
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
  std::vector<std::shared_ptr<ServerBean<LifeGameBalance>>> answers;
  for (const auto& reply : SendAtOnce("api/game/start", setup->udid(), starts)) answers.push_back(reply.As<LifeGameBalance>());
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
