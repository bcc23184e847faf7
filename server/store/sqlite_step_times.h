#pragma once
// How long the SQLite store's own steps take (its transactions, its syncs, its checkpoint
// passes, the WAL restarts), for /metrics. Load from other processes disturbs these far less
// than it disturbs a benchmark's end-to-end latencies, so they say where a pause comes from.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace server {

class SqliteStepTimes {
 public:
  enum Step {
    kBatch,          // the writer's transaction for one group commit
    kWalSync,        // one sync of the WAL, after which the changes it covers are answered
    kPass,           // one background checkpoint pass, beside the writer
    kDatabaseSync,   // the background sync of the database file after a pass
    kRestart,        // the writer copying the WAL's last frames so the WAL starts over
    kWait,           // a change, from queued to answered
    kSteps
  };

  void Add(Step step, std::chrono::steady_clock::duration took);
  // Longest since the previous call of Render (so one scrape before and one after a timed
  // run give that run's longest), totals since the start.
  std::string Render();

 private:
  struct Counter {
    std::atomic<std::int64_t> longest{0};  // microseconds
    std::atomic<std::int64_t> total{0};    // microseconds
    std::atomic<std::int64_t> count{0};
  };
  std::array<Counter, kSteps> counters_;
};

}  // namespace server
