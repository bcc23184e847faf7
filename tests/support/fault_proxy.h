// A fault-injecting HTTP forwarding proxy on 127.0.0.1 for tests.
//
// It stands where a player's network stands between the client and the game server: every
// request it receives is forwarded on a new upstream connection and the answer carried back.
// On the way it can add latency and jitter, let a later request overtake an earlier one that
// travels on another connection, close the client's connection after one request, drop the
// answer after the server has processed the request, send a request twice, stall, refuse
// connections for a while, and restart the server process through a hook.
//
// Every decision comes from a generator seeded with the plan's seed and the request's arrival
// number, so a run that failed can be repeated with the same draws.
//
// The proxy runs on its own threads (one per client connection); every method is safe to call
// from the test thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tests_support {

struct FaultPlan {
  uint64_t seed = 1;
  // Added before each request is forwarded: latency plus a uniform draw up to jitter; the
  // answer waits another such draw, so answers of parallel requests can cross on the way back.
  int latencyMs = 0;
  int jitterMs = 0;
  // Chance that a request waits (up to reorderWindowMs) until a later one was forwarded first.
  double reorder = 0;
  int reorderWindowMs = 40;
  // One request per client connection, as a proxy without keep-alive does.
  bool closeAfterOne = false;
  // Chance that the answer is thrown away after the server processed the request.
  double dropAnswer = 0;
  // Chance that the request reaches the server twice, on two connections at once.
  double duplicate = 0;
  // Chance of a stall of stallMs before forwarding.
  double stall = 0;
  int stallMs = 1500;
  // Chance that, after this request, new connections are refused for refuseMs.
  double refuse = 0;
  int refuseMs = 300;
  // Chance that the server process is restarted while this request is being forwarded (needs
  // the restart hook); at most one restart per minRestartGap requests.
  double restart = 0;
  int minRestartGap = 40;
  // Faults apply only to request paths starting with one of these (empty: every path).
  std::vector<std::string> faultyPaths;
};

// What the proxy did, for reports and for tests that must know a fault really happened.
struct FaultCounts {
  int64_t requests = 0;
  int64_t reordered = 0;  // held back and overtaken
  int64_t dropped = 0;
  int64_t duplicated = 0;
  int64_t stalled = 0;
  int64_t refusals = 0;  // refusal periods started
  int64_t restarts = 0;
  int64_t upstreamFailures = 0;  // answered 502 because the server could not be reached
  int64_t connections = 0;
};

class FaultProxy {
 public:
  // Restarts the server process and answers the new upstream port (0 when it failed).
  using RestartHook = std::function<int()>;

  // Binds a free port on 127.0.0.1 and forwards to 127.0.0.1:upstreamPort.
  FaultProxy(int upstreamPort, FaultPlan plan, RestartHook restart = {});
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  int Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>/"
  void SetUpstreamPort(int port);
  // Replaces the plan for requests that arrive from now on.
  void SetPlan(FaultPlan plan);
  FaultCounts Counts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tests_support
