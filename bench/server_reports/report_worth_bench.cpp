// The recent-worth answer as the reports table grows: the store's bounded read (the device's
// rows of the window through their index, at most Store::kRecentWorthRows of them) beside the
// query it replaced, which found the rows through the kind alone and so read every ad-worth
// report of the window. The table holds N reports of a day: 20 for each of N / 20 devices,
// or, for the flood, all N from one device.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "server/store/store.h"

namespace {

constexpr std::int64_t kNow = 1766448000;
constexpr int kPerDevice = 20;

struct Filled {
  std::string path;
  std::unique_ptr<server::Store> store;
  sqlite3* raw = nullptr;
  ~Filled() {
    sqlite3_close(raw);
    store.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  }
};

std::int64_t DevicesOf(std::int64_t rows, bool flood) { return flood ? 1 : rows / kPerDevice; }

// One file per table, filled once for all the benchmarks that read it.
Filled& TableOf(std::int64_t rows, bool flood) {
  static std::map<std::pair<std::int64_t, bool>, std::unique_ptr<Filled>> tables;
  auto& slot = tables[{rows, flood}];
  if (slot) return *slot;
  slot = std::make_unique<Filled>();
  std::random_device entropy;
  slot->path = (std::filesystem::temp_directory_path() /
                ("lunaveo-worth-bench-" + std::to_string(entropy()) + ".db")).string();
  server::SqliteOptions options;
  options.fullSync = false;
  slot->store = server::OpenSqliteStore(slot->path, options);  // creates the schema
  sqlite3_open(slot->path.c_str(), &slot->raw);
  sqlite3_exec(slot->raw, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(slot->raw,
                     "INSERT INTO reports(kind, user_id, af_id, revenue, payload, at, replay_key) "
                     "VALUES ('ad_worth', '', ?, ?, '{}', ?, ?)",
                     -1, &insert, nullptr);
  std::mt19937 random(7);
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::string device = "af-" + std::to_string(i % DevicesOf(rows, flood));
    const std::string key = "k" + std::to_string(i);
    sqlite3_bind_text(insert, 1, device.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 2, (random() % 1000) / 1000.0);
    sqlite3_bind_int64(insert, 3, kNow - 86400 + (i * 86400) / rows);
    sqlite3_bind_text(insert, 4, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(slot->raw, "COMMIT", nullptr, nullptr, nullptr);
  return *slot;
}

void RecentWorth(benchmark::State& state, bool flood) {
  Filled& table = TableOf(state.range(0), flood);
  const std::int64_t devices = DevicesOf(state.range(0), flood);
  std::int64_t device = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.store->RecentWorth("af-" + std::to_string(device++ % devices), kNow - 86400));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RecentWorth(benchmark::State& state) { RecentWorth(state, false); }
void BM_RecentWorthOfAFloodingDevice(benchmark::State& state) { RecentWorth(state, true); }

void BM_RecentWorthByKindOnly(benchmark::State& state) {
  Filled& table = TableOf(state.range(0), false);
  const std::int64_t devices = DevicesOf(state.range(0), false);
  sqlite3_stmt* query = nullptr;
  // The earlier query: either id may match, which leaves SQLite only the kind to look up by.
  sqlite3_prepare_v2(table.raw,
                     "SELECT IFNULL(AVG(revenue), 0) FROM reports WHERE kind = 'ad_worth' AND at >= ? AND "
                     "((? <> '' AND user_id = ?) OR (? <> '' AND af_id = ?))",
                     -1, &query, nullptr);
  std::int64_t device = 0;
  for (auto _ : state) {
    const std::string af = "af-" + std::to_string(device++ % devices);
    sqlite3_bind_int64(query, 1, kNow - 86400);
    sqlite3_bind_text(query, 2, "", -1, SQLITE_STATIC);
    sqlite3_bind_text(query, 3, "", -1, SQLITE_STATIC);
    sqlite3_bind_text(query, 4, af.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(query, 5, af.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(query);
    benchmark::DoNotOptimize(sqlite3_column_double(query, 0));
    sqlite3_reset(query);
  }
  sqlite3_finalize(query);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RecentWorth)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_RecentWorthOfAFloodingDevice)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_RecentWorthByKindOnly)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
