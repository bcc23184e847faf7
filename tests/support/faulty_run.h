// One headless run of the client against the reference server process through the fault
// proxy, with what both sides say at the end: the levels the client played, the payments the
// client counted, and the server's ledger rows read from its database.
//
// Shared by the end-to-end tests and the soak program, so both judge a run the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fault_proxy.h"

namespace tests_support {

struct FaultyRunOptions {
  std::string clientBinary;  // lunaveo
  std::string serverBinary;  // lunaveo-server
  int levels = 10;
  uint64_t seed = 1;  // the client's --seed; the plan has its own
  FaultPlan plan;
  double maxLevelSeconds = 900;
};

struct FaultyRunResult {
  int exitCode = -1;
  std::string output;          // the client's stdout and stderr
  std::vector<int> levels;     // level numbers of the progress lines, in order
  bool stalled = false;        // a level did not finish
  int repeatedLevels = 0;      // progress lines that did not go up by exactly one level
  int64_t clientCuts = -1;     // red-packet money the client counted for its cuts
  int64_t clientVideos = -1;   // life-video red packets the client counted
  int64_t mirrorBalance = -1;  // the client's mirrored balance at the end
  int64_t ledgerCuts = -1;     // the server's ledger rows of cut red packets
  int64_t ledgerVideos = -1;   // ... of the video red packets (life, level clear)
  int64_t ledgerTotal = -1;    // every ledger row of the player
  int64_t serverBalance = -1;  // the player's balance as the server stores it
  FaultCounts faults;

  // Ledger rows that the client did not count, or the other way round (0 when they agree).
  int64_t LedgerDifference() const;
  bool Clean() const;  // finished, in order, once each, and both sides agree
  // The faults the proxy applied and both sides' figures, one line, for failure messages.
  std::string Summary() const;
};

FaultyRunResult RunThroughFaults(const FaultyRunOptions& options);

// Every fault at once, on every path: the mix of the tests and the soak.
FaultPlan MixedFaults(uint64_t seed);

}  // namespace tests_support
