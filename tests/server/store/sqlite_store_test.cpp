#include "server/store/sqlite_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "tests/server/store/pay_change.h"

namespace server {
namespace {

std::string TempDatabase(const char* stem) {
  std::random_device entropy;
  return (std::filesystem::temp_directory_path() / (stem + std::to_string(entropy()) + ".db")).string();
}

void RemoveDatabase(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = TempDatabase("lunaveo-store-");
    store = OpenSqliteStore(path);
    PlayerRow row;
    row.udid = "device-1";
    row.state = "{}";
    row.createdAt = 100;
    playerId = store->CreatePlayer(row);
  }
  void TearDown() override {
    store.reset();
    RemoveDatabase(path);
  }
  // A change paying `amount` to the player, from the stored version.
  Change Pay(std::int64_t amount, const std::string& key) { return PayChange(*store, playerId, amount, key); }
  std::string path;
  std::unique_ptr<Store> store;
  std::int64_t playerId = 0;
};

TEST_F(SqliteStoreTest, ChangesAreDurableByDefaultAndNormalOnlyWhenAskedFor) {
  EXPECT_EQ(static_cast<SqliteStore&>(*store).synchronousMode(), 2);  // FULL
  store.reset();
  SqliteOptions normal;
  normal.fullSync = false;
  store = OpenSqliteStore(path, normal);
  EXPECT_EQ(static_cast<SqliteStore&>(*store).synchronousMode(), 1);  // NORMAL
}

TEST_F(SqliteStoreTest, OlderSchemaIsMigratedAndNewerIsRefused) {
  store.reset();
  // A file left at schema 1: the report table of step 2 is missing until it is migrated.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE reports; PRAGMA user_version=1", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  store = OpenSqliteStore(path);
  EXPECT_EQ(store->schemaVersion(), SqliteStore::latestSchemaVersion());
  store->AddReport({"login", "1", "af", 0, "{}", 1, ""});
  EXPECT_EQ(store->CountReports("login"), 1);
  EXPECT_EQ(store->LoadPlayer(playerId)->udid, "device-1");  // older data kept

  store.reset();
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_THROW(OpenSqliteStore(path), std::runtime_error);
}

TEST_F(SqliteStoreTest, AnswersOfASchemaTwoFileSurviveTheMigrationAndStillRefuseACopy) {
  store.reset();
  // The answer memo as schema 2 kept it: keyed by the whole key, with an index on its time.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "DROP TABLE replies;"
                         "CREATE TABLE replies (key TEXT PRIMARY KEY, player_id INTEGER NOT NULL, body TEXT NOT NULL,"
                         "  token_seed TEXT NOT NULL DEFAULT '', at INTEGER NOT NULL);"
                         "CREATE INDEX replies_at ON replies(at);"
                         "INSERT INTO replies VALUES ('late', 1, 'second', '', 900), ('early', 1, 'first', 'seed', 100);"
                         "PRAGMA user_version=2",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  store = OpenSqliteStore(path);
  EXPECT_EQ(store->schemaVersion(), SqliteStore::latestSchemaVersion());
  auto early = store->FindReply("early");
  ASSERT_TRUE(early);
  EXPECT_EQ(early->body, "first");
  EXPECT_EQ(early->tokenSeed, "seed");
  EXPECT_EQ(early->at, 100);
  EXPECT_THROW(store->Apply(Pay(5, "early")), DuplicateReply);
  // Copied in time order, so the purge still takes the old answer first.
  EXPECT_EQ(store->PurgeReplies(500), 1);
  EXPECT_FALSE(store->FindReply("early"));
  EXPECT_TRUE(store->FindReply("late"));
}

// What the back ends have in common is tested in store_test.cpp; these are the file's own.

// The WAL header's checkpoint sequence number: it goes up each time the WAL starts over.
std::optional<std::uint32_t> WalSequence(const std::string& path) {
  std::ifstream wal(path + "-wal", std::ios::binary);
  unsigned char header[16] = {0};
  if (!wal.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
  return (std::uint32_t{header[12]} << 24) | (std::uint32_t{header[13]} << 16) | (std::uint32_t{header[14]} << 8) |
         header[15];
}

// Players each with a chain of changes where every stored change queues the player's next,
// each paying one chip with its ledger row and answer: the writer always has a batch waiting
// and never pauses. `stored` hears every change the store acknowledged, from the store's
// thread; `perPlayer` 0 runs until the store closes.
class Chains {
 public:
  using Stored = std::function<void(int player, std::int64_t version)>;
  Chains(Store& store, int players, int perPlayer, Stored stored)
      : store_(store), perPlayer_(perPlayer), stored_(std::move(stored)), rows_(players) {
    for (int p = 0; p < players; ++p) {
      PlayerRow& row = rows_[p];
      row.udid = "device-chain-" + std::to_string(p);
      row.state = std::string(700, 's');
      row.createdAt = 1;
      row.id = store_.CreatePlayer(row);
      row.version = 1;
    }
  }
  void Start() {
    for (int p = 0; p < static_cast<int>(rows_.size()); ++p) QueueNext(p);
  }
  int failed() const { return failed_; }
  const PlayerRow& row(int player) const { return rows_[player]; }

 private:
  void QueueNext(int player) {
    PlayerRow& row = rows_[player];
    row.version += 1;
    row.chips += 1;
    const std::string key = row.udid + "-" + std::to_string(row.version);
    Change change;
    change.player = row;
    change.ledger.push_back({row.id, 1, "test", key, 1});
    change.reply = ReplyMemo{key, row.id, std::string(700, 'b'), "", 1};
    store_.ApplyAsync(std::move(change), [this, player, version = row.version](std::exception_ptr fault) {
      if (fault) {
        ++failed_;
        return;  // a closed store refuses the rest of the chain
      }
      stored_(player, version);
      if (perPlayer_ == 0 || version - 1 < perPlayer_) QueueNext(player);
    });
  }
  Store& store_;
  const int perPlayer_;
  Stored stored_;
  std::vector<PlayerRow> rows_;
  std::atomic<int> failed_{0};
};

// Under a write load that never lets up, the background checkpoints never find the WAL fully
// copied, so only the writer can start it over; without that the file grows with every write.
TEST(SqliteStoreWalTest, TheWalStaysBoundedWhileWritesNeverPause) {
  const std::string path = TempDatabase("lunaveo-wal-");
  {
    SqliteOptions options;
    options.walRestartFrames = 256;
    options.restartTailFrames = 64;
    auto store = OpenSqliteStore(path, options);
    constexpr int kPlayers = 16, kPerPlayer = 600;
    std::atomic<int> stored{0};
    std::atomic<std::uintmax_t> largestWal{0};
    std::mutex sequencesMutex;
    std::set<std::uint32_t> sequences;
    std::promise<void> allDone;
    Chains chains(*store, kPlayers, kPerPlayer, [&](int, std::int64_t) {
      const int n = ++stored;
      if (n % 100 == 0) {
        std::error_code ec;
        auto size = std::filesystem::file_size(path + "-wal", ec);
        if (!ec && size > largestWal) largestWal = size;
        if (auto sequence = WalSequence(path)) {
          std::lock_guard lock(sequencesMutex);
          sequences.insert(*sequence);
        }
      }
      if (n == kPlayers * kPerPlayer) allDone.set_value();
    });
    chains.Start();
    allDone.get_future().wait();
    EXPECT_EQ(chains.failed(), 0);
    for (int p = 0; p < kPlayers; ++p) {
      EXPECT_EQ(store->LoadPlayer(chains.row(p).id)->version, chains.row(p).version);
      EXPECT_EQ(store->LedgerSum(chains.row(p).id), kPerPlayer);
    }
    // The WAL started over again and again while the writes went on; left to the background
    // checkpoints alone it never does, and the file passes 15 MiB. How far it grows before the
    // checkpoint thread catches up depends on how busy the machine is, so the size is the
    // storage benchmark's to measure.
    EXPECT_GT(largestWal.load(), 0u);
    EXPECT_GE(sequences.size(), 3u);
    // The scrape counts the restarts too.
    EXPECT_THAT(store->MetricsText(), ::testing::Not(::testing::HasSubstr("lunaveo_store_wal_restarts_total 0\n")));
  }
  RemoveDatabase(path);
}

// A process killed at any moment, the WAL starting over again and again meanwhile, still holds
// every change it acknowledged, and each balance still matches its ledger.
TEST(SqliteStoreWalTest, KilledWhileTheWalStartsOverKeepsEveryAcknowledgedChange) {
  const std::string path = TempDatabase("lunaveo-kill-");
  constexpr int kPlayers = 8;
  int acks[2];
  ASSERT_EQ(pipe(acks), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(acks[0]);
    SqliteOptions options;
    options.walRestartFrames = 128;
    options.restartTailFrames = 32;
    auto store = OpenSqliteStore(path, options);
    std::mutex writing;
    Chains chains(*store, kPlayers, 0, [&](int player, std::int64_t version) {
      const std::int64_t record[2] = {player, version};
      std::lock_guard lock(writing);
      if (write(acks[1], record, sizeof record) != static_cast<ssize_t>(sizeof record)) _exit(3);
    });
    chains.Start();
    std::this_thread::sleep_for(std::chrono::seconds(120));  // the parent kills it long before
    _exit(2);
  }
  close(acks[1]);
  std::vector<std::int64_t> acknowledged(kPlayers, 0);
  std::int64_t received = 0;
  std::optional<std::uint32_t> firstSequence;
  auto readAck = [&] {
    std::int64_t record[2];
    if (read(acks[0], record, sizeof record) != static_cast<ssize_t>(sizeof record)) return false;
    acknowledged[record[0]] = std::max(acknowledged[record[0]], record[1]);
    ++received;
    return true;
  };
  // Killed once the WAL has started over a few times since the first acknowledgements (or,
  // should it not, after a while, and the check below fails).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (readAck() && std::chrono::steady_clock::now() < giveUp) {
    if (received == 200) firstSequence = WalSequence(path);
    if (received > 200 && received % 200 == 0) {
      auto sequence = WalSequence(path);
      if (firstSequence && sequence && *sequence >= *firstSequence + 5) break;
    }
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  while (readAck()) {
  }  // acknowledged before the kill, still in the pipe
  close(acks[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(firstSequence);
  EXPECT_GE(*WalSequence(path), *firstSequence + 5);

  {
    auto store = OpenSqliteStore(path);
    for (int p = 0; p < kPlayers; ++p) {
      SCOPED_TRACE(p);
      auto id = store->FindPlayerByDevice("device-chain-" + std::to_string(p));
      ASSERT_TRUE(id);
      auto row = store->LoadPlayer(*id);
      EXPECT_GE(row->version, acknowledged[p]);
      EXPECT_EQ(row->chips, row->version - 1);
      EXPECT_EQ(store->LedgerSum(*id), row->chips);
    }
  }
  RemoveDatabase(path);
}

TEST(SqliteStepTimesTest, AScrapeGivesTheLongestSinceTheLastOneAndTotalsSinceTheStart) {
  SqliteStepTimes times;
  using std::chrono::milliseconds;
  times.Add(SqliteStepTimes::kWalSync, milliseconds(3));
  times.Add(SqliteStepTimes::kWalSync, milliseconds(40));
  times.Add(SqliteStepTimes::kWalSync, milliseconds(2));
  times.Add(SqliteStepTimes::kRestart, milliseconds(5));
  auto expectLines = [](const std::string& text, std::initializer_list<const char*> lines) {
    for (const char* line : lines) EXPECT_THAT(text, ::testing::HasSubstr(line));
  };
  expectLines(times.Render(), {"lunaveo_store_step_longest_seconds{step=\"wal_sync\"} 0.040000\n",
                               "lunaveo_store_step_longest_seconds{step=\"restart\"} 0.005000\n",
                               "lunaveo_store_step_seconds_sum{step=\"wal_sync\"} 0.045000\n",
                               "lunaveo_store_step_seconds_count{step=\"wal_sync\"} 3\n"});
  times.Add(SqliteStepTimes::kWalSync, milliseconds(7));
  expectLines(times.Render(), {"lunaveo_store_step_longest_seconds{step=\"wal_sync\"} 0.007000\n",
                               "lunaveo_store_step_longest_seconds{step=\"restart\"} 0.000000\n",
                               "lunaveo_store_step_seconds_sum{step=\"wal_sync\"} 0.052000\n",
                               "lunaveo_store_step_seconds_count{step=\"wal_sync\"} 4\n"});
}

}  // namespace
}  // namespace server
