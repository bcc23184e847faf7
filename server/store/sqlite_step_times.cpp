/*
 * Keeps step durations in atomic counters, so threads can record while a scrape reads. Add folds
 * one duration into its step's figures; Render prints them as Prometheus text, clearing only the
 * longest.
 */
#include "server/store/sqlite_step_times.h"

#include <cstdio>

namespace server {

namespace {

// Indexed by Step, so the order must follow the enum.
constexpr const char* kNames[SqliteStepTimes::kSteps] = {"batch",         "wal_sync", "checkpoint_pass",
                                                         "database_sync", "restart",  "change_wait"};

}  // namespace

void SqliteStepTimes::Add(Step step, std::chrono::steady_clock::duration took) {
  const std::int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
  Counter& c = counters_[step];
  c.total += us;
  ++c.count;
  std::int64_t longest = c.longest.load(std::memory_order_relaxed);
  // A failed exchange reloads longest: 900 against 700 retries, but stops if another thread stored
  // 1200 first.
  while (us > longest && !c.longest.compare_exchange_weak(longest, us, std::memory_order_relaxed)) {
  }
}

std::string SqliteStepTimes::Render() {
  std::string out =
      "# HELP lunaveo_store_step_longest_seconds Longest SQLite store step since the previous scrape.\n"
      "# TYPE lunaveo_store_step_longest_seconds gauge\n";
  // Built apart because the format wants each metric's lines together, while the loop fills both.
  std::string totals =
      "# HELP lunaveo_store_step_seconds Time spent in the SQLite store's own steps.\n"
      "# TYPE lunaveo_store_step_seconds summary\n";
  char line[160];
  for (int s = 0; s < kSteps; ++s) {
    Counter& c = counters_[s];
    // Reading and zeroing in one exchange loses no concurrent maximum; 2500 microseconds prints as
    // 0.002500.
    std::snprintf(line, sizeof line, "lunaveo_store_step_longest_seconds{step=\"%s\"} %.6f\n", kNames[s],
                  static_cast<double>(c.longest.exchange(0)) / 1e6);
    out += line;
    std::snprintf(line, sizeof line, "lunaveo_store_step_seconds_sum{step=\"%s\"} %.6f\n", kNames[s],
                  static_cast<double>(c.total.load()) / 1e6);
    totals += line;
    std::snprintf(line, sizeof line, "lunaveo_store_step_seconds_count{step=\"%s\"} %lld\n", kNames[s],
                  static_cast<long long>(c.count.load()));
    totals += line;
  }
  return out + totals;
}

}  // namespace server
