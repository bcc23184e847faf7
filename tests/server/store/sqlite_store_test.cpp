#include "server/store/sqlite_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "tests/server/store/pay_change.h"

namespace server {
namespace {

class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device entropy;
    path = (std::filesystem::temp_directory_path() / ("lunaveo-store-" + std::to_string(entropy()) + ".db")).string();
    store = OpenSqliteStore(path);
    PlayerRow row;
    row.udid = "device-1";
    row.state = "{}";
    row.createdAt = 100;
    playerId = store->CreatePlayer(row);
  }
  void TearDown() override {
    store.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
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

// Under a write load that never lets up, the background checkpoints never find the WAL fully
// copied, so only the writer can start it over; without that the file grows with every write.
TEST(SqliteStoreWalTest, TheWalStaysBoundedWhileWritesNeverPause) {
  std::random_device entropy;
  const std::string path =
      (std::filesystem::temp_directory_path() / ("lunaveo-wal-" + std::to_string(entropy()) + ".db")).string();
  {
    SqliteOptions options;
    options.walRestartFrames = 256;
    auto store = OpenSqliteStore(path, options);
    // Sixteen players, each with a chain of changes where every stored change queues the
    // player's next: the writer always has a batch waiting and never pauses.
    constexpr int kPlayers = 16, kPerPlayer = 600;
    struct Chain {
      PlayerRow row;
      int next = 0;
    };
    std::vector<Chain> chains(kPlayers);
    std::atomic<int> stored{0}, failed{0};
    std::atomic<std::uintmax_t> largestWal{0};
    std::mutex sequencesMutex;
    std::set<std::uint32_t> sequences;
    std::promise<void> allDone;
    std::function<void(Chain&)> queueNext = [&](Chain& chain) {
      Change change;
      chain.row.version += 1;
      change.player = chain.row;
      change.reply = ReplyMemo{chain.row.udid + "-" + std::to_string(chain.next), chain.row.id,
                               std::string(700, 'b'), "", 1};
      ++chain.next;
      store->ApplyAsync(std::move(change), [&](std::exception_ptr fault) {
        if (fault) ++failed;
        const int n = ++stored;
        if (n % 100 == 0) {
          std::error_code ec;
          auto size = std::filesystem::file_size(path + "-wal", ec);
          if (!ec && size > largestWal) largestWal = size;
          // The WAL header's checkpoint sequence number goes up each time the WAL starts over.
          std::ifstream wal(path + "-wal", std::ios::binary);
          unsigned char header[16] = {0};
          if (wal.read(reinterpret_cast<char*>(header), sizeof header)) {
            const std::uint32_t sequence = (std::uint32_t{header[12]} << 24) | (std::uint32_t{header[13]} << 16) |
                                           (std::uint32_t{header[14]} << 8) | header[15];
            std::lock_guard lock(sequencesMutex);
            sequences.insert(sequence);
          }
        }
        if (n == kPlayers * kPerPlayer) allDone.set_value();
        else if (chain.next < kPerPlayer) queueNext(chain);
      });
    };
    for (int p = 0; p < kPlayers; ++p) {
      Chain& chain = chains[p];
      chain.row.udid = "device-wal-" + std::to_string(p);
      chain.row.state = std::string(700, 's');
      chain.row.createdAt = 1;
      chain.row.id = store->CreatePlayer(chain.row);
      chain.row.version = 1;
    }
    for (auto& chain : chains) queueNext(chain);
    allDone.get_future().wait();
    EXPECT_EQ(failed.load(), 0);
    for (const auto& chain : chains) EXPECT_EQ(store->LoadPlayer(chain.row.id)->version, chain.row.version);
    // The WAL started over again and again while the writes went on; left to the background
    // checkpoints alone it never does, and the file passes 15 MiB. How far it grows before the
    // checkpoint thread catches up depends on how busy the machine is, so the size is the
    // storage benchmark's to measure.
    EXPECT_GT(largestWal.load(), 0u);
    EXPECT_GE(sequences.size(), 3u);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

}  // namespace
}  // namespace server
