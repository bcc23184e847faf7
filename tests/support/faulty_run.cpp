// RunThroughFaults: folders, server process, proxy, the client command and the ledger.
#include "tests/support/faulty_run.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sys/wait.h>

#include <sqlite3.h>

#include "tests/support/server_process.h"

namespace tests_support {

namespace {

// mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards. An
// empty string tells the caller that no folder was made.
std::string FreshFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lunaveo-faults-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Runs the command through the shell with stderr folded into stdout and blocks until it ends. When
// the pipe cannot be opened, *exitCode keeps the value the caller put there.
std::string RunCommand(const std::string& command, int* exitCode) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
  const int status = ::pclose(pipe);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

// Answers the first column of the first row, or -1 when the statement cannot be prepared or yields
// no row. The queries below wrap their sums in COALESCE, so an empty table gives 0 and stays
// distinct from that -1.
int64_t QueryInt(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  int64_t value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
    value = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  return value;
}

// The headless run plays as one guest, the only player in a fresh database.
void ReadLedger(const std::string& database, FaultyRunResult& result) {
  sqlite3* db = nullptr;
  // Read-only mode does not create a missing database; the ledger fields then keep their initial
  // -1.
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    result.ledgerTotal = QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger");
    result.ledgerCuts = QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE reason LIKE 'cut_%'");
    result.ledgerVideos =
        QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE reason IN ('life_ad', 'level_clear')");
    result.serverBalance = QueryInt(db, "SELECT COALESCE(SUM(chips), 0) FROM players");
  }
  // Also reached when opening failed, because sqlite3_open_v2 usually hands back a handle even
  // then; closing null does nothing.
  sqlite3_close(db);
}

void ReadOutput(FaultyRunResult& result) {
  const std::string& out = result.output;
  const std::regex levelLine(R"(level (\d+)  cuts \d+  balance)");
  for (std::sregex_iterator it(out.begin(), out.end(), levelLine), end; it != end; ++it) {
    result.levels.push_back(std::stoi((*it)[1]));
  }
  // Counts breaks in the sequence, so a skipped level weighs the same as a repeated one: levels 1,
  // 2, 2, 3 give 1, and levels 1, 3 give 1 too.
  for (size_t i = 1; i < result.levels.size(); ++i) {
    if (result.levels[i] != result.levels[i - 1] + 1) ++result.repeatedLevels;
  }
  result.stalled = out.find("did not finish within") != std::string::npos;
  std::smatch match;
  // When the client ended without printing this line, its three figures keep their initial -1.
  if (std::regex_search(out, match, std::regex(R"(client payments: cuts (\d+), videos (\d+), balance (\d+))"))) {
    result.clientCuts = std::stoll(match[1]);
    result.clientVideos = std::stoll(match[2]);
    result.mirrorBalance = std::stoll(match[3]);
  }
}

}  // namespace

int64_t FaultyRunResult::LedgerDifference() const {
  // Absolute values keep a surplus in one figure from hiding a shortage in another: cuts off by +5
  // and videos off by -5 add 10, not 0.
  return std::llabs(ledgerCuts - clientCuts) + std::llabs(ledgerVideos - clientVideos) +
         std::llabs(ledgerTotal - mirrorBalance) + std::llabs(serverBalance - mirrorBalance);
}

bool FaultyRunResult::Clean() const {
  // The last test catches a run in which neither side gave any figures: with all of them still at
  // -1, LedgerDifference() is 0.
  return exitCode == 0 && !stalled && repeatedLevels == 0 && LedgerDifference() == 0 && mirrorBalance >= 0;
}

std::string FaultyRunResult::Summary() const {
  const auto n = [](int64_t v) { return std::to_string(v); };
  return "requests " + n(faults.requests) + ", connections " + n(faults.connections) + ", reordered " +
         n(faults.reordered) + ", dropped " + n(faults.dropped) + ", duplicated " + n(faults.duplicated) +
         ", stalled " + n(faults.stalled) + ", refusals " + n(faults.refusals) + ", restarts " + n(faults.restarts) +
         ", 502s " + n(faults.upstreamFailures) + "; client cuts " + n(clientCuts) + " videos " + n(clientVideos) +
         " balance " + n(mirrorBalance) + "; ledger cuts " + n(ledgerCuts) + " videos " + n(ledgerVideos) +
         " total " + n(ledgerTotal) + ", server balance " + n(serverBalance);
}

FaultPlan MixedFaults(uint64_t seed) {
  FaultPlan plan;
  plan.seed = seed;
  plan.latencyMs = 1;
  plan.jitterMs = 4;
  plan.reorder = 0.3;
  plan.closeAfterOne = true;
  plan.dropAnswer = 0.08;
  plan.duplicate = 0.08;
  plan.stall = 0.01;
  plan.stallMs = 800;
  plan.refuse = 0.02;
  plan.refuseMs = 150;
  plan.restart = 0.02;
  plan.minRestartGap = 40;
  return plan;
}

// Starts the server on a fresh folder, puts the proxy in front of it and lets the client play
// through the proxy's address. Figures are read only after the inner block has ended both, and the
// folder is removed last. If no folder can be made, the result keeps its defaults, with exitCode
// -1.
FaultyRunResult RunThroughFaults(const FaultyRunOptions& options) {
  FaultyRunResult result;
  const std::string root = FreshFolder();
  if (root.empty()) return result;
  const std::string serverData = root + "/server";
  std::filesystem::create_directories(serverData);
  {
    // The client logs in through the simulated WeChat SDK, whose codes are development codes.
    ServerProcess server(options.serverBinary, serverData, {"--development-wechat"});
    const int port = server.Start();
    if (port > 0) {
      // Declared after server and therefore destroyed before it, so the hook's reference to server
      // stays valid as long as the proxy lives.
      FaultProxy proxy(port, options.plan, [&server]() { return server.Restart(); });
      const std::string command = options.clientBinary + " play --headless --levels " +
                                  std::to_string(options.levels) + " --seed " + std::to_string(options.seed) +
                                  " --server " + proxy.BaseUrl() + " --data " + root + "/client" +
                                  " --max-level-seconds " + std::to_string(static_cast<int>(options.maxLevelSeconds));
      result.output = RunCommand(command, &result.exitCode);
      result.faults = proxy.Counts();
    } else {
      result.output = "the server process did not start";
    }
  }  // the server stops here and closes its database
  ReadOutput(result);
  ReadLedger(serverData + "/lunaveo-server.db", result);
  std::error_code ec;
  // The error_code form keeps a failed cleanup from throwing and losing the result.
  std::filesystem::remove_all(root, ec);
  return result;
}

}  // namespace tests_support
