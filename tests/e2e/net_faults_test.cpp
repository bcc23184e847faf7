// `lunaveo play --headless --levels 10` against the server process through a faulty network:
// each fault on its own and all of them mixed. Every run must play each level once and in
// order, and what the client counted as paid must equal the server's ledger rows.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/faulty_run.h"

namespace {

using tests_support::FaultPlan;
using tests_support::FaultyRunOptions;
using tests_support::FaultyRunResult;
using tests_support::RunThroughFaults;

// Faults hit the game server's paths; the report server's fire-and-forget calls pass clean.
const std::vector<std::string> kGamePaths = {"/api/"};

FaultPlan Plan(uint64_t seed) {
  FaultPlan plan;
  plan.seed = seed;
  plan.faultyPaths = kGamePaths;
  return plan;
}

struct FaultCase {
  const char* name;
  FaultPlan plan;
  // The count that shows the fault really struck during the run (null: nothing to count).
  int64_t tests_support::FaultCounts::*struck;
};

std::vector<FaultCase> Cases() {
  std::vector<FaultCase> cases;
  using C = tests_support::FaultCounts;
  auto add = [&](const char* name, int64_t C::*struck, auto change) {
    FaultPlan plan = Plan(cases.size() + 7);
    change(plan);
    cases.push_back({name, plan, struck});
  };
  add("Latency", nullptr, [](FaultPlan& p) { p.latencyMs = 1; p.jitterMs = 6; });
  // The client now has at most one game request out at a time, so nothing may be left to
  // overtake; the proxy's own test shows that it does reorder parallel requests.
  add("Reorder", nullptr, [](FaultPlan& p) {
    p.jitterMs = 2;
    p.reorder = 0.5;
    p.faultyPaths.clear();
  });
  add("CloseAfterOne", &C::connections, [](FaultPlan& p) { p.closeAfterOne = true; p.latencyMs = 1; });
  add("DropAnswer", &C::dropped, [](FaultPlan& p) { p.dropAnswer = 0.2; });
  add("Duplicate", &C::duplicated, [](FaultPlan& p) { p.duplicate = 0.3; });
  add("Stall", &C::stalled, [](FaultPlan& p) { p.stall = 0.02; p.stallMs = 1200; });
  add("Refuse", &C::refusals, [](FaultPlan& p) { p.refuse = 0.05; p.refuseMs = 200; });
  add("Restart", &C::restarts, [](FaultPlan& p) { p.restart = 0.05; p.minRestartGap = 25; });
  cases.push_back({"Mixed", tests_support::MixedFaults(cases.size() + 7), &C::dropped});
  return cases;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class NetFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(NetFaults, TenLevelsFinishOnceInOrderAndPaymentsMatchTheLedger) {
  FaultyRunOptions options;
  options.clientBinary = LUNAVEO_BINARY;
  options.serverBinary = LUNAVEO_SERVER_BINARY;
  options.levels = 10;
  options.seed = 11;
  options.plan = GetParam().plan;
  const FaultyRunResult run = RunThroughFaults(options);
  const std::string context = run.Summary() + "\n" + run.output;

  if (GetParam().struck != nullptr) {
    EXPECT_GT(run.faults.*GetParam().struck, 0) << "the fault never struck; the run proves nothing\n" << context;
  }
  if (GetParam().plan.closeAfterOne) {
    EXPECT_EQ(run.faults.connections, run.faults.requests) << context;
  }
  ASSERT_EQ(run.exitCode, 0) << context;
  ASSERT_EQ(run.levels.size(), 10u) << context;
  for (size_t i = 1; i < run.levels.size(); ++i) EXPECT_EQ(run.levels[i], run.levels[i - 1] + 1) << context;
  EXPECT_GT(run.clientCuts + run.clientVideos, 0) << "nothing was paid, so nothing was compared\n" << context;
  EXPECT_EQ(run.ledgerCuts, run.clientCuts) << context;
  EXPECT_EQ(run.ledgerVideos, run.clientVideos) << context;
  EXPECT_EQ(run.ledgerTotal, run.mirrorBalance) << context;
  EXPECT_EQ(run.serverBalance, run.mirrorBalance) << context;
}

INSTANTIATE_TEST_SUITE_P(EachFaultAndAllMixed, NetFaults, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
