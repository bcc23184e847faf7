// Cost of the key-value store's calls. Every write is a synced transaction, so writes measure
// the disk's flush; reads are served from SQLite's page cache.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/storage/key_value_store.h"

namespace {

namespace fs = std::filesystem;

class TempStore {
 public:
  TempStore() : folder_(fs::temp_directory_path() / ("lunaveo-kv-bench-" + std::to_string(::getpid()))) {
    fs::remove_all(folder_);
    store_ = std::make_unique<engine::KeyValueStore>(folder_ / engine::KeyValueStore::kFileName);
  }
  ~TempStore() {
    store_.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  engine::KeyValueStore& operator*() { return *store_; }

 private:
  fs::path folder_;
  std::unique_ptr<engine::KeyValueStore> store_;
};

// A saved-state record of the size the game writes (a sign-in archive, the account record).
std::string Record() {
  std::string json = R"({"date":20261223,"counts":[)";
  for (int i = 0; i < 60; ++i) json += std::to_string(i) + ",";
  json += R"(0],"sound":true,"vibrate":false})";
  return json;
}

void BM_SetInt(benchmark::State& state) {
  TempStore store;
  std::int64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize((*store).SetInt("ad_trigger", ++n));
}
BENCHMARK(BM_SetInt)->Unit(benchmark::kMicrosecond);

void BM_SetStringRecord(benchmark::State& state) {
  TempStore store;
  std::string record = Record();
  char tick = 'a';
  for (auto _ : state) {
    // SQLite skips rewriting a value identical to the stored one, so every write differs.
    record.back() = tick = tick == 'z' ? 'a' : static_cast<char>(tick + 1);
    benchmark::DoNotOptimize((*store).SetString("player_account", record));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.size()));
}
BENCHMARK(BM_SetStringRecord)->Unit(benchmark::kMicrosecond);

void BM_GetStringRecord(benchmark::State& state) {
  TempStore store;
  (*store).SetString("player_account", Record());
  for (auto _ : state) benchmark::DoNotOptimize((*store).GetString("player_account"));
}
BENCHMARK(BM_GetStringRecord)->Unit(benchmark::kMicrosecond);

void BM_GetIntMissing(benchmark::State& state) {
  TempStore store;
  for (auto _ : state) benchmark::DoNotOptimize((*store).GetInt("ab_never_set", 0));
}
BENCHMARK(BM_GetIntMissing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
