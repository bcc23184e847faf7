// The main command end to end: `lunaveo play --headless --levels 3` starts the embedded
// server, logs in over HTTP on 127.0.0.1, plays three levels with the bot and compares the
// server's balance and level with the client's mirror.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct CommandRun {
  int exitCode = -1;
  std::string output;
};

CommandRun RunLunaveo(const std::string& args) {
  CommandRun run;
  const std::string command = std::string(LUNAVEO_BINARY) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::filesystem::path FreshFolder() {
  std::random_device rd;
  auto dir = std::filesystem::temp_directory_path() / ("lunaveo-e2e-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  return dir;
}

struct LedgerTotals {
  long long sum = 0;
  long long rows = 0;
};

// The server's ledger rows for red packets cut (rows that paid more than nothing).
LedgerTotals CutPayments(const std::filesystem::path& database) {
  LedgerTotals totals;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << database << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return totals;
  }
  sqlite3_stmt* s = nullptr;
  const char* sql =
      "SELECT COALESCE(SUM(amount), 0), COUNT(*) FROM ledger "
      "WHERE reason IN ('cut_rp_normal', 'cut_rp_large') AND amount > 0";
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    totals.sum = sqlite3_column_int64(s, 0);
    totals.rows = sqlite3_column_int64(s, 1);
  } else {
    ADD_FAILURE() << "ledger query failed: " << sqlite3_errmsg(db);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return totals;
}

TEST(PlayHeadless, ThreeLevelsAgainstTheEmbeddedServerEndWithServerAndMirrorEqual) {
  const auto data = FreshFolder();
  const CommandRun run = RunLunaveo("play --headless --levels 3 --seed 11 --data " + data.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;

  // One progress line per level, levels counting up from the first.
  const std::regex levelLine(R"(level (\d+)  cuts (\d+)  balance ([0-9.]+)元  score (\d+))");
  std::vector<int> levels;
  int totalCuts = 0;
  for (std::sregex_iterator it(run.output.begin(), run.output.end(), levelLine), end; it != end; ++it) {
    levels.push_back(std::stoi((*it)[1]));
    totalCuts += std::stoi((*it)[2]);
  }
  ASSERT_EQ(levels.size(), 3u) << run.output;
  EXPECT_EQ(levels[1], levels[0] + 1) << run.output;
  EXPECT_EQ(levels[2], levels[1] + 1) << run.output;
  EXPECT_GT(totalCuts, 0) << "the bot cut nothing in three levels:\n" << run.output;

  // The summary states both sides; they must be the same numbers.
  std::smatch mirror, server;
  const std::regex mirrorLine(R"(client mirror: balance ([0-9.]+)元, level (\d+))");
  const std::regex serverLine(R"(game server: +balance ([0-9.]+)元, level (\d+))");
  ASSERT_TRUE(std::regex_search(run.output, mirror, mirrorLine)) << run.output;
  ASSERT_TRUE(std::regex_search(run.output, server, serverLine)) << run.output;
  EXPECT_EQ(mirror[1], server[1]);
  EXPECT_EQ(mirror[2], server[2]);
  EXPECT_EQ(std::stoi(mirror[2]), levels[2] + 1) << "the server advanced past the third level";
  EXPECT_NE(run.output.find("server and client agree"), std::string::npos) << run.output;

  // What the client credited itself for its cuts, against what the server paid for them: the
  // mirror alone would agree with the server even if the client credited nothing.
  std::smatch credited;
  ASSERT_TRUE(std::regex_search(run.output, credited, std::regex(R"(client credited: (-?\d+) \(.*\) for (\d+) red)")))
      << run.output;
  const LedgerTotals paid = CutPayments(data / "server" / "lunaveo-server.db");
  EXPECT_EQ(std::stoll(credited[1]), paid.sum);
  EXPECT_EQ(std::stoll(credited[2]), paid.rows);
  EXPECT_GT(paid.rows, 0) << "no red packet was cut in three levels:\n" << run.output;

  std::filesystem::remove_all(data);
}

TEST(PlayHeadless, RefusesAWindowedRunAndBadLevelCounts) {
  EXPECT_NE(RunLunaveo("play --levels 1").exitCode, 0);
  EXPECT_NE(RunLunaveo("play --headless --levels 0").exitCode, 0);
}

}  // namespace
