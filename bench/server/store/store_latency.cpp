// The SQLite store's own latency at a steady rate, without HTTP: changes shaped like a level
// report's (the player's state and balance, a ledger row, a 700-byte answer memo) are handed to
// the store on a fixed schedule, each after reading its player as a request does, and each
// change's latency counts from when it was due to when the store answered it (so a pause
// counts against every change it held back). Prints the percentiles and the store's own step
// times over the timed part, then, as the reference, the same folder's bare 4 KiB write and
// fdatasync in a loop for as long: on a shared disk that floor moves from minute to minute.
//
//   bench_store_latency [--rate 4000] [--seconds 20] [--players 4000] [--sync full|normal]
//                       [--restart-frames N] [--tail-frames N] [--chunk-bytes N] [--dir DIR]
//                       [--housekeeping-ms 1000]   (the node's purges beside the changes, as often
//                                                   as the node runs them; 0: none)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/housekeeping.h"
#include "server/store/store.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  double rate = 4000;
  int seconds = 20;
  int players = 4000;
  bool fullSync = true;
  int restartFrames = 0;  // 0: the store's default
  int tailFrames = 0;
  int chunkBytes = -1;  // -1: the store's default
  int housekeepingMs = 1000;
  std::string dir = std::filesystem::temp_directory_path().string();
};

std::vector<std::uint32_t> Sorted(std::vector<std::uint32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

double Percentile(const std::vector<std::uint32_t>& sorted, double p) {
  if (sorted.empty()) return 0.0;
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))] / 1000.0;
}

// Microseconds of each 4 KiB write and fdatasync of one file, back to back, for `seconds`.
std::vector<std::uint32_t> BareSyncs(const std::filesystem::path& file, int seconds) {
  std::vector<std::uint32_t> took;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return took;
  const std::string page(4096, 'p');
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  for (auto t = Clock::now(); t < until; t = Clock::now()) {
    if (::pwrite(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size()) || ::fdatasync(fd) != 0) break;
    took.push_back(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count()));
  }
  ::close(fd);
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--rate") options.rate = std::stod(value);
    else if (flag == "--seconds") options.seconds = std::stoi(value);
    else if (flag == "--players") options.players = std::stoi(value);
    else if (flag == "--sync") options.fullSync = value != "normal";
    else if (flag == "--restart-frames") options.restartFrames = std::stoi(value);
    else if (flag == "--tail-frames") options.tailFrames = std::stoi(value);
    else if (flag == "--dir") options.dir = value;
    else if (flag == "--chunk-bytes") options.chunkBytes = std::stoi(value);
    else if (flag == "--housekeeping-ms") options.housekeepingMs = std::stoi(value);
    else {
      std::fprintf(stderr, "unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  std::random_device entropy;
  const auto folder = std::filesystem::path(options.dir) / ("lunaveo-store-latency-" + std::to_string(entropy()));
  std::filesystem::create_directories(folder);
  struct Cleanup {
    std::filesystem::path folder;
    ~Cleanup() { std::filesystem::remove_all(folder); }
  } cleanup{folder};

  server::SqliteOptions storage;
  storage.fullSync = options.fullSync;
  if (options.restartFrames > 0) storage.walRestartFrames = options.restartFrames;
  if (options.tailFrames > 0) storage.restartTailFrames = options.tailFrames;
  if (options.chunkBytes >= 0) storage.chunkBytes = options.chunkBytes;
  auto store = server::OpenSqliteStore((folder / "store.db").string(), storage);

  std::vector<server::PlayerRow> players(options.players);
  {
    std::vector<std::thread> creators;
    for (int t = 0; t < 8; ++t) {
      creators.emplace_back([&, t] {
        for (int p = t; p < options.players; p += 8) {
          auto& row = players[p];
          row.udid = "latency-" + std::to_string(p);
          row.state = std::string(700, 's');
          row.createdAt = 1;
          row.id = store->CreatePlayer(row);
          row.version = 1;
        }
      });
    }
    for (auto& t : creators) t.join();
  }

  std::mutex latenciesMutex;
  std::vector<std::uint32_t> latencies;  // microseconds, timed part only
  latencies.reserve(static_cast<std::size_t>(options.rate * (options.seconds + 1)));
  std::atomic<bool> timing{false};
  std::atomic<std::int64_t> failed{0}, pending{0};
  const std::string body(700, 'b');
  const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.rate));
  auto run = [&](Clock::time_point until) {
    auto due = Clock::now();
    for (std::int64_t k = 0; due < until; ++k, due += interval) {
      std::this_thread::sleep_until(due);
      auto& row = players[static_cast<std::size_t>(k) % players.size()];
      if (!store->LoadPlayer(row.id)) ++failed;  // a request reads its player first
      row.version += 1;
      row.chips += 1;
      const std::string key = row.udid + "-" + std::to_string(row.version);
      server::Change change;
      change.player = row;
      const std::int64_t now = std::time(nullptr);
      change.ledger.push_back({row.id, 1, "latency", key, now});
      change.reply = server::ReplyMemo{key, row.id, body, "", now};
      ++pending;
      const bool timed = timing;
      store->ApplyAsync(std::move(change), [&, due, timed](std::exception_ptr fault) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - due).count();
        if (fault) ++failed;
        if (timed) {
          std::lock_guard lock(latenciesMutex);
          latencies.push_back(static_cast<std::uint32_t>(us));
        }
        --pending;
      });
    }
  };
  // Its purges find nothing due here (every answer is young), as on a node in its first two
  // days; finding that out is the work they add to the writer's queue each period.
  server::Housekeeper housekeeper(*store, [] { return static_cast<std::int64_t>(std::time(nullptr)); }, {});
  if (options.housekeepingMs > 0) housekeeper.Start(std::chrono::milliseconds(options.housekeepingMs));
  run(Clock::now() + std::chrono::seconds(2));  // warm-up, untimed
  store->MetricsText();                        // starts the longest-step gauges over
  timing = true;
  const auto start = Clock::now();
  run(start + std::chrono::seconds(options.seconds));
  timing = false;
  while (pending > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  housekeeper.Stop();
  const std::string metrics = store->MetricsText();
  store->Close();

  latencies = Sorted(std::move(latencies));
  auto pct = [&](double p) { return Percentile(latencies, p); };
  std::printf("store changes (open loop, %.0f due per second, %s): %zu in %d s, p50 %.3f ms, p99 %.3f ms, "
              "p99.9 %.3f ms, max %.3f ms; failed %lld\n",
              options.rate, options.fullSync ? "FULL" : "NORMAL", latencies.size(), options.seconds, pct(0.5),
              pct(0.99), pct(0.999), latencies.empty() ? 0.0 : latencies.back() / 1000.0,
              static_cast<long long>(failed.load()));
  std::printf("store steps, longest in the timed part (ms):");
  std::istringstream lines(metrics);
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = "lunaveo_store_step_longest_seconds{step=\"";
    if (line.rfind(prefix, 0) == 0) {
      const auto close = line.find("\"}");
      std::printf(" %s %.2f", line.substr(prefix.size(), close - prefix.size()).c_str(),
                  std::atof(line.c_str() + close + 2) * 1e3);
    } else if (line.rfind("lunaveo_store_wal_restarts_total ", 0) == 0) {
      std::printf("; WAL restarts since the start %s", line.substr(line.find(' ') + 1).c_str());
    }
  }
  std::printf("\n");
  const auto bare = Sorted(BareSyncs(folder / "probe", options.seconds));
  std::printf("bare 4 KiB write + fdatasync, same folder, %d s after: %zu, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
              options.seconds, bare.size(), Percentile(bare, 0.5), Percentile(bare, 0.99),
              bare.empty() ? 0.0 : bare.back() / 1000.0);
  return failed == 0 ? 0 : 1;
}
