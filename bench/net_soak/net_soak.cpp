// net_soak: seeded runs of `lunaveo play --headless` through the fault proxy with every fault
// mixed, each against its own server process, and the counts that matter at the end: runs,
// stalls, repeated levels and ledger differences.
//
//   net_soak [--runs 200] [--levels 10] [--parallel 4] [--seed 1000]
//
// Run i uses seed + i for both the proxy's draws and the client's, so a failed run is
// repeated by giving its seed with --runs 1.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "tests/support/faulty_run.h"

int main(int argc, char** argv) {
  CLI::App app{"Seeded headless runs through a faulty network"};
  int runs = 200, levels = 10, parallel = 4;
  uint64_t seed = 1000;
  // At least one run is required, so the last seed printed in the summary cannot fall below the
  // first.
  app.add_option("--runs", runs, "runs")->check(CLI::Range(1, 100000));
  app.add_option("--levels", levels, "levels per run")->check(CLI::Range(1, 1000));
  app.add_option("--parallel", parallel, "runs at the same time")->check(CLI::Range(1, 8));
  app.add_option("--seed", seed, "seed of the first run");
  // On --help or a bad option this macro returns from main itself, before any thread has started.
  CLI11_PARSE(app, argc, argv);

  // Workers draw run numbers from this one counter instead of getting fixed shares, so a slow run
  // holds up one worker and not the runs queued behind it.
  std::atomic<int> next{0};
  // Guards the tallies below, the fault totals and the printing of failed runs.
  std::mutex mutex;
  int finished = 0, clean = 0, stalls = 0, repeated = 0, ledgerRuns = 0, failedOtherwise = 0;
  int64_t ledgerDifference = 0;
  tests_support::FaultCounts total;
  const auto start = std::chrono::steady_clock::now();

  auto worker = [&]() {
    // The atomic increment gives each index to one worker. Every worker stops on its first index
    // past the end, so 200 runs with 4 workers leave the counter at 204.
    for (int i = next++; i < runs; i = next++) {
      tests_support::FaultyRunOptions options;
      options.clientBinary = LUNAVEO_BINARY;
      options.serverBinary = LUNAVEO_SERVER_BINARY;
      options.levels = levels;
      options.seed = seed + static_cast<uint64_t>(i);
      // The plan is drawn from options.seed, so the seed has to be set first.
      options.plan = tests_support::MixedFaults(options.seed);
      // Runs without the lock, otherwise the runs would take turns. Up to 8 calls can be active at
      // once.
      const tests_support::FaultyRunResult run = tests_support::RunThroughFaults(options);

      std::lock_guard lock(mutex);
      ++finished;
      const int64_t difference = run.LedgerDifference();
      if (run.Clean()) ++clean;
      // The tallies can overlap: a run that stalled and also repeated a level counts in both, so
      // they need not add up to the number of failed runs.
      if (run.stalled) ++stalls;
      repeated += run.repeatedLevels;
      if (difference != 0) ++ledgerRuns;
      // Differences of opposite sign would cancel in this sum, +5 and -5 giving 0, which is why
      // the affected runs are counted separately.
      ledgerDifference += difference;
      // Catches failures that none of the other three tallies explains.
      if (!run.Clean() && !run.stalled && run.repeatedLevels == 0 && difference == 0) ++failedOtherwise;
      // The totals are added field by field, so a new fault counter needs its own line here and in
      // the summary.
      total.requests += run.faults.requests;
      total.reordered += run.faults.reordered;
      total.dropped += run.faults.dropped;
      total.duplicated += run.faults.duplicated;
      total.stalled += run.faults.stalled;
      total.refusals += run.faults.refusals;
      total.restarts += run.faults.restarts;
      total.upstreamFailures += run.faults.upstreamFailures;
      if (!run.Clean()) {
        // Printed under the lock, so the reports of two failed runs cannot mix.
        std::printf("seed %llu failed (exit %d): %s\n%s\n", static_cast<unsigned long long>(options.seed),
                    run.exitCode, run.Summary().c_str(), run.output.c_str());
      }
      // Output to a pipe or file is buffered, so flushing shows a failure while later runs are
      // still going.
      std::fflush(stdout);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < parallel; ++t) threads.emplace_back(worker);
  // After the joins no worker is left, so the summary reads the tallies without the lock.
  for (auto& thread : threads) thread.join();

  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // With the defaults the seeds printed are 1000 to 1199, since the last run has index runs - 1.
  std::printf("runs %d of %d levels, seeds %llu..%llu, %.0f s wall, %d at a time\n", finished, levels,
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed + runs - 1), wall, parallel);
  std::printf("clean %d, stalls %d, repeated levels %d, runs with ledger differences %d (%lld units), other failures %d\n",
              clean, stalls, repeated, ledgerRuns, static_cast<long long>(ledgerDifference), failedOtherwise);
  std::printf("faults: requests %lld, dropped answers %lld, duplicates %lld, stalls %lld, refusals %lld, "
              "server restarts %lld, reordered %lld, 502s %lld\n",
              static_cast<long long>(total.requests), static_cast<long long>(total.dropped),
              static_cast<long long>(total.duplicated), static_cast<long long>(total.stalled),
              static_cast<long long>(total.refusals), static_cast<long long>(total.restarts),
              static_cast<long long>(total.reordered), static_cast<long long>(total.upstreamFailures));
  // All runs have finished by now, so 0 means that every one of them was clean.
  return clean == finished ? 0 : 1;
}
