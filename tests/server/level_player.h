#pragma once
// A player for the load tests against server processes: plays levels (start, every group
// reported with everything cut, the level-clear packet) and records what it was told.
//
// With a retry time it behaves as a client behind a load balancer should: each request is
// signed once, and a lost answer (no answer, a gateway error) or "busy, try again" is sent
// again with the same bytes, so the server's answer memo can make it count once.

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "client/net/wire/level_report.h"
#include "server/rules/game_rules.h"
#include "tests/server/test_client.h"

namespace server::testing {

inline std::int64_t RealNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// What one player was told, as the answers came back.
struct Acknowledged {
  std::string udid;
  std::string authorization;
  std::int64_t userId = 0;
  std::int64_t chips = 0;
  std::int32_t level = 1;
  std::int64_t answers = 0;
  std::int64_t retries = 0;  // requests sent again after a lost or "busy" answer
  int refusal = 0;           // the code that ended the play, if any other than 0
};

inline bool AskedToRetry(const Reply& reply) {
  return reply.status == 0 || reply.status >= 500 ||
         (reply.code() == codes::kInternal && reply.body.find("busy, try again") != std::string::npos);
}

// Signs once, sends until answered for good or `retryFor` has passed; `retried` hears of each
// request sent again.
inline Reply SendUntilAnswered(TestClient& client, const std::string& path, wire::ParamMap params,
                               std::chrono::milliseconds retryFor, const std::function<void()>& retried) {
  wire::RequestSigner::AddServerCommonParams(params, "com.lunaveo.game", RealNow(), 100, client.udid());
  wire::RequestSigner::ServerSignature(client.authorization, params, TestClient::settings().authKey);
  const std::string body = wire::UrlCodec::EncodeForm(params);
  const httplib::Headers headers = {{"authorization", client.authorization}};
  const auto deadline = std::chrono::steady_clock::now() + retryFor;
  for (;;) {
    Reply reply = client.Send(path, body, headers);
    if (!AskedToRetry(reply) || std::chrono::steady_clock::now() >= deadline) return reply;
    retried();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Plays until `stop` is set or an answer is a refusal (or, without retries, lost).
inline void Play(std::uint16_t port, Acknowledged& ack, std::mutex& mutex, const std::atomic<bool>& stop,
                 std::chrono::milliseconds retryFor = std::chrono::milliseconds(0)) {
  TestClient client(port, ack.udid, RealNow);
  auto login = client.GuestLogin().As<LoginBean>();
  if (!login || !login->data) return;
  auto configs = client.Call("api/configs").As<Configs>();
  if (!configs || !configs->data) return;
  const ConfigBean& config = *configs->data->config;
  {
    std::lock_guard lock(mutex);
    ack.userId = login->data->user_id;
    ack.authorization = client.authorization;
  }
  auto retried = [&] {
    std::lock_guard lock(mutex);
    ++ack.retries;
  };
  // Answers with the parsed body once it is an acknowledgement; records it.
  auto call = [&]<class T>(const std::string& path, wire::ParamMap params, T*) -> std::shared_ptr<ServerBean<T>> {
    Reply reply = SendUntilAnswered(client, path, std::move(params), retryFor, retried);
    auto bean = reply.As<T>();
    std::lock_guard lock(mutex);
    if (!bean || bean->code != 0 || !bean->data) {
      ack.refusal = bean ? bean->code : -1;
      return nullptr;
    }
    ack.chips = bean->data->balance->chips;
    ++ack.answers;
    return bean;
  };
  std::int64_t lastStart = 0;
  while (!stop) {
    // Two starts in one second would be one request: wait for the next second.
    while (RealNow() == lastStart && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lastStart = RealNow();
    auto start = call("api/game/start", {}, static_cast<LifeGameBalance*>(nullptr));
    if (!start) return;
    const Game game = *start->data->game;
    wire::LevelCuts cuts, fixedCuts;
    const int fixed = game.fixities ? game.fixities->count : 0;
    for (int position = 1; position <= game.count && !stop; ++position) {
      for (const auto& [item, count] : config.item_group->at(std::to_string(game.orders->at(position - 1))))
        cuts[position][std::stoi(item)] = count;
      wire::ParamMap report = {{"level", std::to_string(game.level)},
                               {"position", std::to_string(position)},
                               {"cut", wire::LevelReport::ToText(cuts)},
                               {"fixed_position", std::to_string(position == game.count ? fixed : 0)},
                               {"fixed_cut", wire::LevelReport::ToText(fixedCuts)}};
      auto play = call("api/game/play", report, static_cast<LifeGameBalance*>(nullptr));
      if (!play) return;
      std::lock_guard lock(mutex);
      ack.level = play->data->game->level;
    }
    if (stop) return;
    // Two levels cleared within one second would otherwise send the same claim twice, which
    // the server rightly takes for one request.
    auto claim = TestClient::AdParams("0.05");
    claim["network_click"] = std::to_string(game.level);
    if (!call("api/game/end_ad", claim, static_cast<LifeBalance*>(nullptr))) return;
  }
}

}  // namespace server::testing
