// The main command end to end: `lunaveo play --headless --levels 3` starts the embedded
// server, logs in over HTTP on 127.0.0.1, plays three levels with the bot and compares the
// server's balance and level with the client's mirror.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "tests/e2e/lunaveo_command.h"

namespace {

// Rows of one query on the embedded server's database, each as its columns' texts.
std::vector<std::vector<std::string>> Query(const std::filesystem::path& db, const char* sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.string().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return rows;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* text = sqlite3_column_text(statement, i);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      rows.push_back(std::move(row));
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(handle);
  return rows;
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
  ASSERT_TRUE(std::regex_search(run.output, credited, std::regex(R"(client payments: cuts (-?\d+), videos (-?\d+))")))
      << run.output;
  // The server's ledger rows for red packets cut (those that paid more than nothing).
  const auto paid = Query(data / "server" / "lunaveo-server.db",
                          "SELECT COALESCE(SUM(amount), 0), COUNT(*) FROM ledger "
                          "WHERE reason IN ('cut_rp_normal', 'cut_rp_large') AND amount > 0");
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(std::stoll(credited[1]), std::stoll(paid[0][0]));
  EXPECT_GT(std::stoll(paid[0][1]), 0) << "no red packet was cut in three levels:\n" << run.output;

}

TEST(PlayHeadless, WithOneLifeTheBotEarnsLivesThroughTheLifeVideoAndItsReportsArrive) {
  const auto data = FreshFolder();
  const CommandRun run = RunLunaveo("play --headless --levels 5 --lives 1 --seed 7 --data " + data.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::smatch ads, reports;
  ASSERT_TRUE(std::regex_search(run.output, ads, std::regex(R"(ads: (\d+) life videos, (\d+) auto-cut switches)")))
      << run.output;
  ASSERT_TRUE(std::regex_search(run.output, reports,
                                std::regex(R"(report server: (\d+) ad-show and (\d+) ad-worth reports)")))
      << run.output;
  // One life a bar and none refilled in a run this short: every level after the first is
  // paid for by a life video.
  const int lifeVideos = std::stoi(ads[1]);
  EXPECT_EQ(lifeVideos, 4) << run.output;
  EXPECT_GE(std::stoi(ads[2]), 1) << "the bot switches auto-cut on through its panel";
  EXPECT_GE(std::stoi(reports[1]), lifeVideos) << "each video reports its show";
  EXPECT_GE(std::stoi(reports[2]), lifeVideos) << "each paid video reports its worth";
  EXPECT_NE(run.output.find("server and client agree"), std::string::npos) << run.output;
}

// A mistake on the command line is named, with its reason, before anything is played.
TEST(PlayHeadless, CommandLineMistakesAreNamedWithTheirReason) {
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"play --headless --levels 0", "--levels: 0 is not from 1 to 100000"},
      {"play --headless --levels abc", "--levels: \"abc\" is not a whole number"},
      {"play --headless --seed x7", "--seed: \"x7\" is not a whole number"},
      {"play --headless --start-at 1799208000", "--start-at requires --seed"},
      {"play --headless --bogus", "--bogus"},
      {"play --headless --server localhost:1/", "game server localhost:1/ (--server): not an http:// or https://"},
      {"play --headless --server http://127.0.0.1:1", "must end in \"/\""},
      {"play --headless --server http://127.0.0.1:1/", "game server http://127.0.0.1:1/ (--server): connection refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandRun run = RunLunaveo(c.args);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("level 1 "), std::string::npos) << "nothing is played:\n" << run.output;
  }
}

// A seed repeats the whole run, the in-process server's level draws included.
TEST(PlayHeadless, TheSameSeedPrintsTheSameLines) {
  const CommandRun first = RunLunaveo("play --headless --levels 3 --seed 7" + kStartAtNoon);
  const CommandRun second = RunLunaveo("play --headless --levels 3 --seed 7" + kStartAtNoon);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_NE(first.output.find("level 3 "), std::string::npos) << first.output;
  EXPECT_EQ(first.output, second.output);
  // Every line is the game's own: no log line a player would read as a fault.
  EXPECT_EQ(first.output.find("warning"), std::string::npos) << first.output;
  EXPECT_EQ(first.output.find("error"), std::string::npos) << first.output;
}

std::map<std::string, int> ReportCounts(const std::filesystem::path& data) {
  std::map<std::string, int> counts;
  for (const auto& row : Query(data / "server" / "lunaveo-server.db", "SELECT kind, COUNT(*) FROM reports GROUP BY kind")) {
    counts[row[0]] = std::stoi(row[1]);
  }
  return counts;
}

// The server's players after a run on a fresh data folder, as (WeChat id, device id).
std::vector<std::vector<std::string>> PlayersAfter(const std::string& args, const std::filesystem::path& data) {
  const CommandRun run = RunLunaveo(args + " --data " + data.string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return Query(data / "server" / "lunaveo-server.db", "SELECT IFNULL(wechat_id, ''), IFNULL(udid, '') FROM players");
}

TEST(PlayHeadless, AFreshInstallGoesThroughTheSplashAndTheWeChatLoginAndReports) {
  const auto data = FreshFolder();
  const auto players = PlayersAfter("play --headless --levels 3 --seed 5", data);
  ASSERT_EQ(players.size(), 1u);
  EXPECT_FALSE(players[0][0].empty()) << "the player did not log in through WeChat";
  const auto reports = ReportCounts(data);
  // Device and login once before the login (user 0) and once after it; the three A/B groups.
  EXPECT_EQ(reports.count("device") ? reports.at("device") : 0, 2);
  EXPECT_EQ(reports.count("login") ? reports.at("login") : 0, 2);
  EXPECT_EQ(reports.count("ab_test") ? reports.at("ab_test") : 0, 3);
  std::ifstream events(data / "events.log");
  const std::string log((std::istreambuf_iterator<char>(events)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("\"Game_enter\""), std::string::npos) << log;
}

// Five levels through the level-complete panel: the bot presses its real OK, and on some
// levels opens the level-clear red packet through the video. What the client reckoned it was
// paid must be what the server's ledger holds, row by row of the reasons the run paid for.
TEST(PlayHeadless, FiveLevelsGoOnThroughTheCompletePanelAndTheLedgerHoldsWhatTheClientSaw) {
  const auto data = FreshFolder();
  const CommandRun run = RunLunaveo("play --headless --levels 5 --seed 11 --data " + data.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (const char* panel : {"completedPanel", "redPacketPanel", "redPacketRewardPanel", "commonReward"}) {
    EXPECT_EQ(run.output.find(std::string(panel) + " requested, but the scene has no such panel"), std::string::npos)
        << run.output;
  }
  std::smatch ads, payments;
  ASSERT_TRUE(std::regex_search(run.output, ads, std::regex(R"((\d+) level-clear packets)"))) << run.output;
  ASSERT_TRUE(std::regex_search(run.output, payments,
                                std::regex(R"(client payments: cuts (\d+), videos (\d+), balance (\d+))")))
      << run.output;
  const int packets = std::stoi(ads[1]);
  EXPECT_GE(packets, 1) << "the bot opened no level-clear packet in five levels";

  std::map<std::string, std::pair<long long, long long>> ledger;  // reason -> (rows, amount)
  long long total = 0;
  for (const auto& row : Query(data / "server" / "lunaveo-server.db",
                               "SELECT reason, COUNT(*), SUM(amount) FROM ledger GROUP BY reason")) {
    ledger[row[0]] = {std::stoll(row[1]), std::stoll(row[2])};
    total += std::stoll(row[2]);
  }
  EXPECT_EQ(ledger["level_clear"].first, packets) << "each packet the client opened is one ledger row";
  // No life videos in a run with full lives: the videos the client counted are the packets.
  EXPECT_EQ(ledger["level_clear"].second, std::stoll(payments[2]));
  EXPECT_EQ(ledger["cut_rp_normal"].second + ledger["cut_rp_large"].second, std::stoll(payments[1]));
  EXPECT_EQ(total, std::stoll(payments[3])) << "the client's balance is the sum of the server's ledger";
  EXPECT_NE(run.output.find("server and client agree"), std::string::npos) << run.output;
}

// The seeded run's clock starts where it is told, for the server's rows and the client's
// signed reports alike (the server takes a report only within minutes of its own clock).
TEST(PlayHeadless, ASeededRunsClockStartsAtTheGivenTime) {
  const auto data = FreshFolder();
  const CommandRun run = RunLunaveo("play --headless --levels 1 --seed 5" + kStartAtNoon + " --data " + data.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("server and client agree"), std::string::npos) << run.output;
  const auto rows = Query(data / "server" / "lunaveo-server.db", "SELECT MIN(at), MAX(at) FROM ledger");
  ASSERT_EQ(rows.size(), 1u);
  // One level is a few minutes of game time at most.
  EXPECT_GE(std::stoll(rows[0][0]), 1799208000);
  EXPECT_LT(std::stoll(rows[0][1]), 1799208000 + 900);
}

TEST(PlayHeadless, GuestFlagKeepsTheGuestLogin) {
  const auto data = FreshFolder();
  const auto players = PlayersAfter("play --headless --levels 1 --seed 5 --guest", data);
  ASSERT_EQ(players.size(), 1u);
  EXPECT_TRUE(players[0][0].empty());
  EXPECT_FALSE(players[0][1].empty());
}

TEST(PlayHeadless, RefusesBadLevelCountsWindowSizesAndUnpairedScreenshots) {
  EXPECT_NE(RunLunaveo("play --headless --levels 0").exitCode, 0);
  for (const char* size : {"540", "x1170", "540x", "0x1170", "540x1170x2", "abcxdef", "540x-3"}) {
    const CommandRun run = RunLunaveo(std::string("play --frames 1 --size ") + size);
    EXPECT_EQ(run.exitCode, 2) << size << ": " << run.output;
  }
  EXPECT_EQ(RunLunaveo("play --screenshot a.png --screenshot-frame 2 --screenshot b.png").exitCode, 2);
}

// The window mode writes the frames it was asked for, with no display needed (SDL falls
// back to its offscreen driver).
TEST(PlayWindow, WritesTheRequestedScreenshots) {
  const auto dir = FreshFolder();
  const auto first = dir / "first.png", second = dir / "second.png";
  const CommandRun run = RunLunaveo("play --size 270x585 --seed 3 --screenshot " + first.string() +
                                    " --screenshot-frame 2 --screenshot " + second.string() +
                                    " --screenshot-frame 40 --data " + (dir / "data").string());
  if (run.output.find("no window") != std::string::npos) GTEST_SKIP() << "no GL ES 3 context here: " << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  for (const auto& png : {first, second}) {
    ASSERT_TRUE(std::filesystem::exists(png)) << run.output;
    // A PNG's signature, and more than a header's worth of picture.
    FILE* f = std::fopen(png.string().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[8] = {0};
    EXPECT_EQ(std::fread(head, 1, 8, f), 8u);
    std::fclose(f);
    EXPECT_EQ(head[1], 'P');
    EXPECT_EQ(head[2], 'N');
    EXPECT_EQ(head[3], 'G');
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
  }
  EXPECT_NE(run.output.find("renderer gles3"), std::string::npos) << run.output;
}

// A panel asked for by a field the game scene does not have fails the run instead of leaving
// pictures of the bare level; a panel it has is opened and the run succeeds.
TEST(PlayWindow, OpensTheAskedPanelAndFailsOnAFieldTheSceneLacks) {
  struct Case {
    const char* field;
    int exitCode;
    bool complains;
  } cases[] = {{"piggy", 0, false}, {"noSuchPanel", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const auto dir = FreshFolder();
    const CommandRun run = RunLunaveo(std::string("play --size 270x585 --bot --seed 1 --frames 300 --open-panel ") +
                                      c.field + " --data " + (dir / "data").string());
    if (run.output.find("no window") != std::string::npos) GTEST_SKIP() << "no GL ES 3 context here: " << run.output;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_EQ(run.output.find("has no panel") != std::string::npos, c.complains) << run.output;
    EXPECT_EQ(run.output.find(std::string("panel ") + c.field + " opened") != std::string::npos, !c.complains)
        << run.output;
  }
}

}  // namespace

namespace {

TEST(PlayHeadless, ExploringSignsInSpinsClaimsExchangesGiftsAndWithdrawsWithEveryPathAnsweringCodeZero) {
  const auto data = FreshFolder();
  const CommandRun run = RunLunaveo("play --headless --levels 10 --explore --seed 5" + kStartAtNoon + " --data " + data.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  auto answered = Explored(run.output);
  for (const char* path : {"api/sign/sign", "api/cash/info", "api/cash/apply", "api/cash/history", "api/custom_sign/info",
                           "api/custom_sign/apply", "api/spin/info", "api/spin/play", "api/chips_box/claim",
                           "api/chips_box/key", "api/task/claim", "api/task/redeem"}) {
    EXPECT_GE(answered[path], 1) << path << "\n" << run.output;
  }
  // One sign-in, one emptied piggy bank and one day's spins at most: the whole run is one
  // server day. Every cleared level but the last gives a ticket, drawn before the next.
  EXPECT_EQ(answered["api/sign/sign"], 1) << run.output;
  EXPECT_EQ(answered["api/chips_box/claim"], 1) << run.output;
  EXPECT_EQ(answered["api/chips_box/key"], 9) << run.output;
  EXPECT_LE(answered["api/spin/play"], 5) << run.output;
  // The withdrawal and every reward left the server's balance and the mirror equal.
  EXPECT_NE(run.output.find("server and client agree"), std::string::npos) << run.output;

  // Collections: sets of items the bot really cut, exchanged through the panel, each a paid
  // ledger row; the rebate withdrawn once the progress was full, a withdrawal of its own that
  // takes no chips; and the cash goal read.
  for (const char* path : {"api/redeem/info", "api/redeem/redeem", "api/redeem/apply", "api/final_target/info"}) {
    EXPECT_GE(answered[path], 1) << path << "\n" << run.output;
  }
  const auto db = data / "server" / "lunaveo-server.db";
  const auto exchanges = Query(db, "SELECT COUNT(*) FROM ledger WHERE reason = 'redeem' AND amount > 0");
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(std::stoi(exchanges[0][0]), answered["api/redeem/redeem"]);
  const auto rebates = Query(db, "SELECT COUNT(*), COALESCE(MIN(money), 0), COALESCE(SUM(chips), 0) "
                                 "FROM withdrawals WHERE cash_id = 0");
  ASSERT_EQ(rebates.size(), 1u);
  EXPECT_EQ(std::stoi(rebates[0][0]), answered["api/redeem/apply"]);
  EXPECT_GE(std::stod(rebates[0][1]), 0.3 - 1e-9) << "no rebate below the least withdrawal";
  EXPECT_EQ(rebates[0][2], "0");
}

}  // namespace
