#include "server/store/sqlite_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <random>
#include <vector>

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
  Change Pay(std::int64_t amount, const std::string& key) {
    PlayerRow row = *store->LoadPlayer(playerId);
    row.chips += amount;
    row.version += 1;
    Change change;
    change.player = row;
    change.ledger.push_back({playerId, amount, "test", key, 1});
    change.reply = ReplyMemo{key, playerId, "{\"code\":0}", "", 1};
    return change;
  }
  std::string path;
  std::unique_ptr<Store> store;
  std::int64_t playerId = 0;
};

TEST_F(SqliteStoreTest, FreshFileIsMigratedToTheLatestSchemaAndReopens) {
  EXPECT_EQ(store->schemaVersion(), SqliteStore::latestSchemaVersion());
  store->Apply(Pay(300, "k1"));
  store.reset();
  store = OpenSqliteStore(path);
  EXPECT_EQ(store->schemaVersion(), SqliteStore::latestSchemaVersion());
  EXPECT_EQ(store->LoadPlayer(playerId)->chips, 300);
  EXPECT_EQ(store->LedgerSum(playerId), 300);
}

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

TEST_F(SqliteStoreTest, ChangesThatDoNotFitAreRolledBackWhole) {
  store->Apply(Pay(100, "first"));
  struct Case {
    const char* name;
    std::function<Change()> make;
  } cases[] = {
      {"balance not matching its ledger", [&] {
         Change c = Pay(50, "a");
         c.player->chips += 1;
         return c;
       }},
      {"stale version", [&] {
         Change c = Pay(50, "b");
         c.player->version -= 1;
         return c;
       }},
      {"answer memo already there", [&] { return Pay(50, "first"); }},
      {"ledger rows without their player", [&] {
         Change c = Pay(50, "c");
         c.player.reset();
         return c;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(store->Apply(c.make()), StoreConflict);
    EXPECT_EQ(store->LoadPlayer(playerId)->chips, 100);
    EXPECT_EQ(store->LoadPlayer(playerId)->version, 2);
    EXPECT_EQ(store->Ledger(playerId).size(), 1u);
  }
  EXPECT_FALSE(store->FindReply("a"));
}

TEST_F(SqliteStoreTest, PlayersAreFoundByDeviceAndWechatAndCreatedOnce) {
  PlayerRow again;
  again.udid = "device-1";
  again.state = "{}";
  EXPECT_EQ(store->CreatePlayer(again), playerId);
  PlayerRow wechat;
  wechat.wechatId = "o123";
  wechat.state = "{}";
  auto id = store->CreatePlayer(wechat);
  EXPECT_NE(id, playerId);
  EXPECT_EQ(store->FindPlayerByWechat("o123"), id);
  EXPECT_EQ(store->FindPlayerByDevice("device-1"), playerId);
  EXPECT_FALSE(store->FindPlayerByDevice(""));
  // Input is bound, never spliced into SQL.
  EXPECT_FALSE(store->FindPlayerByDevice("' OR '1'='1"));
}

TEST_F(SqliteStoreTest, OldAnswersArePurgedAndRecentOnesKept) {
  Change old = Pay(10, "old");
  old.reply->at = 100;
  store->Apply(old);
  Change recent = Pay(10, "recent");
  recent.reply->at = 1000;
  store->Apply(recent);
  EXPECT_EQ(store->PurgeReplies(500), 1);
  EXPECT_FALSE(store->FindReply("old"));
  EXPECT_TRUE(store->FindReply("recent"));
  EXPECT_EQ(store->LedgerSum(playerId), 20);  // the ledger is never purged
}

TEST_F(SqliteStoreTest, RecentWorthIsTheMeanOfThePlayersRecentVideos) {
  store->AddReport({"ad_worth", "", "af-1", 0.2, "{}", 100, ""});
  store->AddReport({"ad_worth", "", "af-1", 0.4, "{}", 200, ""});
  store->AddReport({"ad_worth", "", "af-2", 5.0, "{}", 200, ""});
  store->AddReport({"ad_worth", "", "af-1", 9.0, "{}", 10, ""});  // too old
  EXPECT_DOUBLE_EQ(store->RecentWorth("af-1", 50), 0.3);
  EXPECT_DOUBLE_EQ(store->RecentWorth("af-3", 50), 0.0);
  EXPECT_DOUBLE_EQ(store->RecentWorth("", 50), 0.0);
}

TEST_F(SqliteStoreTest, RecentWorthReadsOnlyTheNewestRowsOfTheDevice) {
  // Older rows worth 100 each, then the limit's worth of rows worth 1: only the newest count.
  for (int i = 0; i < 50; ++i) store->AddReport({"ad_worth", "", "af-busy", 100.0, "{}", 1000 + i, ""});
  for (int i = 0; i < Store::kRecentWorthRows; ++i) {
    store->AddReport({"ad_worth", "", "af-busy", 1.0, "{}", 2000 + i, ""});
  }
  EXPECT_DOUBLE_EQ(store->RecentWorth("af-busy", 0), 1.0);
}

TEST_F(SqliteStoreTest, AReportWithAStoredReplayKeyIsRefusedAndOthersAreKept) {
  EXPECT_TRUE(store->AddReport({"ad_worth", "", "af-1", 0.5, "{}", 100, "sig-1"}));
  EXPECT_FALSE(store->AddReport({"ad_worth", "", "af-1", 0.5, "{}", 101, "sig-1"}));
  EXPECT_TRUE(store->AddReport({"ad_worth", "", "af-1", 0.7, "{}", 102, "sig-2"}));
  // Rows without a key (the game server's own reports) are never taken for copies.
  EXPECT_TRUE(store->AddReport({"ad_custom", "1", "", 0, "{}", 103, ""}));
  EXPECT_TRUE(store->AddReport({"ad_custom", "1", "", 0, "{}", 103, ""}));
  EXPECT_EQ(store->CountReports("ad_worth"), 2);
  EXPECT_EQ(store->CountReports("ad_custom"), 2);
  EXPECT_DOUBLE_EQ(store->RecentWorth("af-1", 0), 0.6);
}

TEST_F(SqliteStoreTest, OldReportsAndExpiredTokensArePurged) {
  store->AddReport({"login", "1", "af", 0, "{}", 100, "a"});
  store->AddReport({"login", "1", "af", 0, "{}", 900, "b"});
  EXPECT_EQ(store->PurgeReports(500), 1);
  EXPECT_EQ(store->CountReports("login"), 1);
  // A purged report's key is free again: only the window of accepted timestamps needs it.
  EXPECT_TRUE(store->AddReport({"login", "1", "af", 0, "{}", 950, "a"}));

  Change login = Pay(0, "login");
  login.tokens = {{"old", playerId, 1000}, {"young", playerId, 5000}};
  store->Apply(login);
  EXPECT_EQ(store->PurgeTokens(999), 0);
  EXPECT_EQ(store->PurgeTokens(1000), 1);
  EXPECT_FALSE(store->FindToken("old"));
  EXPECT_TRUE(store->FindToken("young"));
  EXPECT_EQ(store->Sizes().tokens, 1);
  EXPECT_EQ(store->Sizes().reports, 2);
}

TEST_F(SqliteStoreTest, ANewLoginRetiresThePlayersOtherTokensAndNoOneElses) {
  PlayerRow other;
  other.udid = "device-2";
  other.state = "{}";
  const std::int64_t otherId = store->CreatePlayer(other);
  Change first = Pay(0, "first");
  first.tokens = {{"t1", playerId, 10000}, {"other", otherId, 10000}, {"short", playerId, 200}};
  store->Apply(first);

  Change second = Pay(0, "second");
  second.tokens = {{"t2", playerId, 20000}};
  second.retireOtherTokensAt = 500;
  store->Apply(second);
  EXPECT_EQ(store->FindToken("t1")->expiresAt, 500);
  EXPECT_EQ(store->FindToken("short")->expiresAt, 200);  // never lengthened
  EXPECT_EQ(store->FindToken("t2")->expiresAt, 20000);
  EXPECT_EQ(store->FindToken("other")->expiresAt, 10000);
}

// Changes handed in without waiting are stored in order, each one told its own outcome once
// it is stored; a change built on one that failed fails too, and leaves the others whole.
TEST_F(SqliteStoreTest, AsyncChangesAreStoredInOrderAndEachHearsItsOutcome) {
  Change first = Pay(100, "a1");
  Change second = first;  // built on the first: the version after it
  second.player->chips += 50;
  second.player->version += 1;
  second.ledger = {{playerId, 50, "test", "a2", 1}};
  second.reply = ReplyMemo{"a2", playerId, "{}", "", 1};
  Change stale = Pay(7, "a3");  // from the stored version, which the first moves on
  std::vector<std::promise<std::exception_ptr>> outcomes(3);
  std::vector<Change> changes = {first, second, stale};
  for (std::size_t i = 0; i < changes.size(); ++i) {
    store->ApplyAsync(changes[i], [&outcomes, i](std::exception_ptr fault) { outcomes[i].set_value(fault); });
  }
  EXPECT_EQ(outcomes[0].get_future().get(), nullptr);
  EXPECT_EQ(outcomes[1].get_future().get(), nullptr);
  auto fault = outcomes[2].get_future().get();
  ASSERT_NE(fault, nullptr);
  EXPECT_THROW(std::rethrow_exception(fault), StoreConflict);
  EXPECT_EQ(store->LoadPlayer(playerId)->chips, 150);
  EXPECT_EQ(store->LedgerSum(playerId), 150);
  EXPECT_FALSE(store->FindReply("a3"));
}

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
    constexpr int kPlayers = 16, kPerPlayer = 1500;
    struct Chain {
      PlayerRow row;
      int next = 0;
    };
    std::vector<Chain> chains(kPlayers);
    std::atomic<int> stored{0}, failed{0};
    std::atomic<std::uintmax_t> largestWal{0};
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
    // 256 pages of 2 KiB plus the batch that crossed the bound; unbounded it passes 40 MiB.
    EXPECT_GT(largestWal.load(), 0u);
    EXPECT_LT(largestWal.load(), 4u << 20);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

}  // namespace
}  // namespace server
