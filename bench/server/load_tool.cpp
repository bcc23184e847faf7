// Load generator for the game server: logs in many guests, starts their levels, then sends
// pre-signed, all-distinct api/game/play reports over keep-alive connections and reports the
// throughput and latency percentiles. With --static it fetches one URL path instead (the nginx
// reference). Every request is signed with the client's wire library, exactly as the game does.
//
//   bench_server --port P [--connections 50] [--seconds 10] [--players 4000] [--server-pid PID[,PID...]]
//                [--rate R]   (open loop: R requests/s in all, latency counted from when due)
//                [--metrics-port M]   (the server's /metrics: its store's step times over the timed part)
//                [--trace FILE]   (one line per timed request: when it was due, in us from the start
//                                  of the timed part, and its latency in us; shows whether the slow
//                                  ones come together, a pause, or spread out, a queue)
//   bench_server --port P --static /index.html
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/net/wire/deployment_settings.h"
#include "client/net/wire/json_interface.h"
#include "client/net/wire/level_report.h"
#include "client/net/wire/records.h"
#include "client/net/wire/request_signer.h"
#include "client/net/wire/url_codec.h"
#include "tools/support/loopback_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

using Connection = tools_support::LoopbackConnection;

std::string Post(const std::string& path, const std::string& body, const std::string& authorization) {
  std::string request = "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!authorization.empty()) request += "authorization: " + authorization + "\r\n";
  request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body;
  return request;
}

std::string Signed(const std::string& path, wire::ParamMap params, const std::string& authorization,
                   const std::string& udid, std::int64_t timestamp) {
  wire::RequestSigner::AddServerCommonParams(params, "com.lunaveo.game", timestamp, 100, udid);
  wire::RequestSigner::ServerSignature(authorization, params, wire::DeploymentSettings::Current().authKey);
  return Post(path, wire::UrlCodec::EncodeForm(params), authorization);
}

struct Player {
  std::string udid;
  std::string token;
  Game game;
};

struct Options {
  int port = 0;
  int connections = 50;
  int seconds = 10;
  int players = 4000;
  std::string staticPath;
  std::vector<int> serverPids;  // when given, the servers' CPU time per request is reported too
  double rate = 0;    // requests per second over all connections; 0: as fast as answered
  int metricsPort = 0;
  std::string tracePath;
};

// The store's step times from one scrape of /metrics: name -> {longest, sum, count}.
struct StepTime {
  double longest = 0, sum = 0, count = 0;
};
std::map<std::string, StepTime> ScrapeSteps(int port) {
  std::map<std::string, StepTime> steps;
  Connection connection(port);
  std::string body;
  int status = 0;
  if (!connection.ok() || !connection.RoundTrip("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", body, status))
    return steps;
  std::istringstream lines(body);
  for (std::string line; std::getline(lines, line);) {
    const auto open = line.find("{step=\""), close = line.find("\"}");
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string metric = line.substr(0, open), step = line.substr(open + 7, close - open - 7);
    const double value = std::atof(line.c_str() + close + 2);
    if (metric == "lunaveo_store_step_longest_seconds") steps[step].longest = value;
    else if (metric == "lunaveo_store_step_seconds_sum") steps[step].sum = value;
    else if (metric == "lunaveo_store_step_seconds_count") steps[step].count = value;
  }
  return steps;
}

// User plus system CPU seconds the process has used so far; negative when unreadable.
double ProcessCpuSeconds(int pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return -1;
  char buffer[1024] = {};
  std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  // Fields after the command name, which is in parentheses and may hold spaces.
  const char* rest = std::strrchr(buffer, ')');
  if (!rest || n == 0) return -1;
  unsigned long long utime = 0, stime = 0;
  if (std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Logs in and starts the level of players [begin, end) over one connection.
bool Prepare(int port, std::vector<Player>& players, std::size_t begin, std::size_t end) {
  Connection connection(port);
  if (!connection.ok()) return false;
  wire::ParamMap login = {{"timezone", "Asia/Shanghai"}, {"source", "ocean"}, {"language", "zh"}, {"device_info", "bench"}};
  for (std::size_t i = begin; i < end; ++i) {
    Player& p = players[i];
    std::string body;
    int status = 0;
    if (!connection.RoundTrip(Signed("api/user/guest", login, "", p.udid, Now()), body, status)) return false;
    auto bean = JsonInterface::ToObject<ServerBean<LoginBean>>(body);
    if (!bean || !bean->data) return false;
    p.token = bean->data->authorization;
    if (!connection.RoundTrip(Signed("api/game/start", {}, p.token, p.udid, Now()), body, status)) return false;
    auto start = JsonInterface::ToObject<ServerBean<LifeGameBalance>>(body);
    if (!start || !start->data || !start->data->game) return false;
    p.game = *start->data->game;
  }
  return true;
}

// The k-th report of a player: a position short of the last (so the level never ends), the
// cut counts and the timestamp varied so that no two reports are the same request.
std::string Report(const Player& p, std::int64_t k, std::int64_t base) {
  const int positions = std::max(1, p.game.count - 1);
  constexpr int kVariants = 4;
  const std::int64_t combos = static_cast<std::int64_t>(positions) * kVariants;
  const int position = 1 + static_cast<int>(k % positions);
  const int variant = static_cast<int>((k / positions) % kVariants);
  wire::LevelCuts cuts;
  cuts[position][1009] = 0;  // item 1009 sits in most groups; 0 cuts is always possible
  if (variant > 0) cuts[position].clear();
  wire::ParamMap report = {{"level", std::to_string(p.game.level)},
                           {"position", std::to_string(position)},
                           {"cut", variant < 2 ? wire::LevelReport::ToText(cuts) : "{}"},
                           {"fixed_position", "0"},
                           {"fixed_cut", variant == 3 ? "" : "{}"}};
  return Signed("api/game/play", report, p.token, p.udid, base + k / combos);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--port") options.port = std::stoi(value);
    else if (flag == "--connections") options.connections = std::stoi(value);
    else if (flag == "--seconds") options.seconds = std::stoi(value);
    else if (flag == "--players") options.players = std::stoi(value);
    else if (flag == "--static") options.staticPath = value;
    else if (flag == "--server-pid") {
      // One pid, or several separated by commas (the nodes of a cluster): their CPU is summed.
      std::size_t at = 0;
      while (at < value.size()) {
        std::size_t comma = value.find(',', at);
        if (comma == std::string::npos) comma = value.size();
        options.serverPids.push_back(std::stoi(value.substr(at, comma - at)));
        at = comma + 1;
      }
    }
    else if (flag == "--rate") options.rate = std::stod(value);
    else if (flag == "--metrics-port") options.metricsPort = std::stoi(value);
    else if (flag == "--trace") options.tracePath = value;
  }
  if (options.port == 0) {
    std::fprintf(stderr, "usage: %s --port P [--connections N] [--seconds S] [--players N] [--static PATH] [--server-pid PID] [--rate R]\n", argv[0]);
    return 2;
  }
  const int C = options.connections;
  // Pre-built requests per connection, so the timed loop only sends and reads.
  std::vector<std::vector<std::string>> requests(C);
  std::string label;
  if (!options.staticPath.empty()) {
    label = "GET " + options.staticPath;
    for (auto& list : requests)
      list.push_back("GET " + options.staticPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  } else {
    label = "POST api/game/play";
    std::vector<Player> players(options.players);
    char udid[64];
    const auto runId = Now();
    for (int i = 0; i < options.players; ++i) {
      std::snprintf(udid, sizeof udid, "bench-%lld-%d", static_cast<long long>(runId), i);
      players[i].udid = udid;
    }
    std::vector<std::thread> prepare;
    std::atomic<bool> failed{false};
    for (int c = 0; c < C; ++c) {
      std::size_t begin = players.size() * c / C, end = players.size() * (c + 1) / C;
      prepare.emplace_back([&, begin, end] {
        if (!Prepare(options.port, players, begin, end)) failed = true;
      });
    }
    for (auto& t : prepare) t.join();
    if (failed) {
      std::fprintf(stderr, "setup failed: could not log the players in\n");
      return 1;
    }
    // Enough distinct reports for the whole run at well above the target rate.
    const std::int64_t base = Now();
    const std::size_t perConnection = static_cast<std::size_t>(options.seconds + 2) * 60000 / C + 1000;
    std::vector<std::thread> sign;
    for (int c = 0; c < C; ++c) {
      sign.emplace_back([&, c] {
        std::size_t mine = players.size() * (c + 1) / C - players.size() * c / C;
        std::size_t first = players.size() * c / C;
        requests[c].reserve(perConnection);
        for (std::size_t k = 0; k < perConnection; ++k)
          requests[c].push_back(Report(players[first + k % mine], static_cast<std::int64_t>(k / mine), base));
      });
    }
    for (auto& t : sign) t.join();
  }

  if (options.rate > 0) label += " (open loop, " + std::to_string(static_cast<long long>(options.rate)) + " due per second)";
  std::atomic<bool> timing{false}, done{false};
  std::vector<std::vector<std::uint32_t>> latencies(C);  // microseconds
  std::vector<std::vector<Clock::time_point>> dues(C);   // only with --trace
  const bool tracing = !options.tracePath.empty();
  std::vector<std::size_t> refused(C, 0), faults(C, 0);
  std::vector<std::thread> workers;
  for (int c = 0; c < C; ++c) {
    workers.emplace_back([&, c] {
      Connection connection(options.port);
      if (!connection.ok()) {
        ++faults[c];
        return;
      }
      std::string body;
      int status = 0;
      std::size_t next = 0;
      latencies[c].reserve(1 << 20);
      // With a rate, each connection sends on a fixed schedule and a request's latency counts
      // from when it was due, so a pause of the server counts against every request it held
      // back, not only the one in flight.
      const auto interval = options.rate > 0 ? std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(C / options.rate))
                                             : Clock::duration::zero();
      auto due = Clock::now() + interval * c / C;  // connections spread over one interval
      while (!done) {
        const std::string& request = requests[c][next++ % requests[c].size()];
        if (options.rate > 0) {
          std::this_thread::sleep_until(due);
        } else {
          due = Clock::now();
        }
        const auto t0 = due;
        due += interval;
        if (!connection.RoundTrip(request, body, status)) {
          ++faults[c];
          return;
        }
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
        if (!timing) continue;  // warm-up
        latencies[c].push_back(static_cast<std::uint32_t>(us));
        if (tracing) dues[c].push_back(t0);
        if (status != 200 || (options.staticPath.empty() && body.compare(0, 9, "{\"code\":0") != 0)) ++refused[c];
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  auto serversCpu = [&] {
    double sum = options.serverPids.empty() ? -1 : 0;
    for (int pid : options.serverPids) {
      double cpu = ProcessCpuSeconds(pid);
      if (cpu < 0) return -1.0;
      sum += cpu;
    }
    return sum;
  };
  const double cpu0 = serversCpu();
  // The scrape also starts the longest-step gauges over.
  const auto steps0 = options.metricsPort ? ScrapeSteps(options.metricsPort) : std::map<std::string, StepTime>{};
  timing = true;
  auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
  timing = false;
  const double cpu1 = serversCpu();
  const auto steps1 = options.metricsPort ? ScrapeSteps(options.metricsPort) : std::map<std::string, StepTime>{};
  double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  done = true;
  for (auto& t : workers) t.join();

  if (tracing) {
    if (FILE* trace = std::fopen(options.tracePath.c_str(), "w")) {
      for (int c = 0; c < C; ++c) {
        for (std::size_t i = 0; i < dues[c].size(); ++i) {
          const auto at = std::chrono::duration_cast<std::chrono::microseconds>(dues[c][i] - t0).count();
          std::fprintf(trace, "%lld %u\n", static_cast<long long>(at), latencies[c][i]);
        }
      }
      std::fclose(trace);
    } else {
      std::fprintf(stderr, "cannot write %s\n", options.tracePath.c_str());
    }
  }
  std::vector<std::uint32_t> all;
  std::size_t bad = 0, broken = 0;
  for (int c = 0; c < C; ++c) {
    all.insert(all.end(), latencies[c].begin(), latencies[c].end());
    bad += refused[c];
    broken += faults[c];
  }
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))] / 1000.0; };
  std::printf("%s: %zu requests in %.2f s over %d connections: %.0f requests/s, p50 %.3f ms, p99 %.3f ms, "
              "max %.3f ms; non-success answers %zu, transport faults %zu\n",
              label.c_str(), all.size(), elapsed, C, all.size() / elapsed, pct(0.50), pct(0.99),
              all.empty() ? 0.0 : all.back() / 1000.0, bad, broken);
  if (cpu0 >= 0 && cpu1 >= 0 && !all.empty()) {
    std::printf("server CPU: %.1f us per request (%.2f cores busy)\n", (cpu1 - cpu0) * 1e6 / all.size(),
                (cpu1 - cpu0) / elapsed);
  }
  if (!steps1.empty()) {
    std::printf("store steps in the timed part (longest / mean, ms):");
    for (const auto& [name, after] : steps1) {
      auto before = steps0.count(name) ? steps0.at(name) : StepTime{};
      const double n = after.count - before.count;
      std::printf(" %s %.2f / %.3f (%.0f)", name.c_str(), after.longest * 1e3,
                  n > 0 ? (after.sum - before.sum) * 1e3 / n : 0.0, n);
    }
    std::printf("\n");
  }
  return bad == 0 && broken == 0 ? 0 : 1;
}
