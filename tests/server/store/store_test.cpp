// The Store contract, run against each back end: SQLite in a temporary file, and PostgreSQL in
// a private cluster started by scripts/cluster.sh (one per test process, a fresh schema per
// test).
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "server/store/postgres_store.h"
#include "server/store/sqlite_store.h"
#include "tests/server/store/pay_change.h"
#include "tests/support/cluster_script.h"

namespace server {
namespace {

// The database all PostgreSQL cases of this process share; each case takes a schema of its own.
lunaveo_test::ClusterScript& SharedCluster() {
  static auto cluster = std::make_unique<lunaveo_test::ClusterScript>(0);
  return *cluster;
}

// Runs SQL on the shared database outside any store (setting up or spoiling a schema).
void RunSql(const std::string& location, const std::string& sql) {
  PGconn* c = PQconnectdb(location.c_str());
  ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  PGresult* r = PQexec(c, sql.c_str());
  EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK) << PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
}

std::string FreshSchema() {
  static std::atomic<int> next{0};
  std::random_device entropy;
  const std::string schema = "t" + std::to_string(entropy() % 1000000) + "_" + std::to_string(next++);
  const std::string base = SharedCluster().storeUrl();
  RunSql(base, "CREATE SCHEMA " + schema);
  return base + "&options=-csearch_path%3D" + schema;
}

enum class Backend { kSqlite, kPostgres };

class StoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::kPostgres) {
      if (auto why = lunaveo_test::ClusterUnavailable(); !why.empty()) GTEST_SKIP() << why;
      location = FreshSchema();
    } else {
      std::random_device entropy;
      location = (std::filesystem::temp_directory_path() /
                  ("lunaveo-store-" + std::to_string(entropy()) + std::to_string(entropy()) + ".db"))
                     .string();
    }
    store = Open();
    PlayerRow row;
    row.udid = "device-1";
    row.state = "{}";
    row.createdAt = 100;
    playerId = store->CreatePlayer(row);
  }
  void TearDown() override {
    store.reset();
    if (GetParam() == Backend::kSqlite) {
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(location + suffix);
    }
  }
  std::unique_ptr<Store> Open() {
    return GetParam() == Backend::kPostgres ? OpenPostgresStore(location) : OpenSqliteStore(location);
  }
  int Latest() const {
    return GetParam() == Backend::kPostgres ? PostgresStore::latestSchemaVersion()
                                            : SqliteStore::latestSchemaVersion();
  }
  // A change paying `amount` to the player, from the stored version.
  Change Pay(std::int64_t amount, const std::string& key) { return PayChange(*store, playerId, amount, key); }
  std::string location;
  std::unique_ptr<Store> store;
  std::int64_t playerId = 0;
};

TEST_P(StoreTest, FreshStoreIsMigratedToTheLatestSchemaAndReopens) {
  EXPECT_EQ(store->schemaVersion(), Latest());
  store->Apply(Pay(300, "k1"));
  store.reset();
  store = Open();
  EXPECT_EQ(store->schemaVersion(), Latest());
  EXPECT_EQ(store->LoadPlayer(playerId)->chips, 300);
  EXPECT_EQ(store->LedgerSum(playerId), 300);
  EXPECT_EQ(store->FindReply("k1")->body, "{\"code\":0}");
}

TEST_P(StoreTest, ChangesThatDoNotFitAreRolledBackWhole) {
  store->Apply(Pay(100, "first"));
  Change withToken = Pay(50, "d");
  withToken.tokens.push_back({"hash-1", playerId, 99});
  store->Apply(withToken);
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
      {"token already issued (after the player row was written)", [&] {
         Change c = Pay(50, "e");
         c.tokens.push_back({"hash-1", playerId, 99});
         return c;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(store->Apply(c.make()), StoreConflict);
    EXPECT_EQ(store->LoadPlayer(playerId)->chips, 150);
    EXPECT_EQ(store->LoadPlayer(playerId)->version, 3);
    EXPECT_EQ(store->Ledger(playerId).size(), 2u);
  }
  EXPECT_FALSE(store->FindReply("a"));
  EXPECT_FALSE(store->FindReply("e"));
  EXPECT_THROW(store->Apply(Pay(50, "first")), DuplicateReply);
  EXPECT_EQ(store->FindToken("hash-1")->playerId, playerId);
}

TEST_P(StoreTest, TheReportsOfAChangeStandOrFallWithIt) {
  auto withClaim = [&](std::int64_t amount, const char* key) {
    Change c = Pay(amount, key);
    ReportRow claim;
    claim.kind = "ad_claim";
    claim.userId = std::to_string(playerId);
    claim.revenue = 0.25;
    claim.payload = "{}";
    claim.at = 7;
    c.reports.push_back(claim);
    return c;
  };
  store->Apply(withClaim(100, "paid"));
  EXPECT_EQ(store->CountReports("ad_claim"), 1);
  Change stale = withClaim(50, "stale");
  stale.player->version -= 1;
  EXPECT_THROW(store->Apply(stale), StoreConflict);
  EXPECT_THROW(store->Apply(withClaim(100, "paid")), DuplicateReply);
  EXPECT_EQ(store->CountReports("ad_claim"), 1) << "a refused change stores none of its reports";
}

TEST_P(StoreTest, AWithdrawalIsStoredWithItsDeductionAndSettlesOnlyOnce) {
  store->Apply(Pay(5000, "earn"));
  Change apply = Pay(-3000, "apply");
  apply.withdrawals.push_back({"lv-1", playerId, 500, 3000, 0.3, "open-id", kWithdrawalPending, 200, 0});
  store->Apply(apply);
  ASSERT_EQ(store->PendingWithdrawals().size(), 1u);
  EXPECT_EQ(store->FindWithdrawal("lv-1")->money, 0.3);
  EXPECT_EQ(store->FindWithdrawal("lv-1")->payee, "open-id");

  // Failed: the chips come back with the settlement, in one change.
  Change refund = Pay(3000, "refund");
  refund.reply.reset();
  refund.settlements.push_back({"lv-1", kWithdrawalFailed, 300});
  store->Apply(refund);
  EXPECT_TRUE(store->PendingWithdrawals().empty());
  auto settled = store->Withdrawals(playerId, 10);
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0].status, kWithdrawalFailed);
  EXPECT_EQ(settled[0].settledAt, 300);

  // Reported again, the same payout settles nothing and pays nothing back twice.
  Change again = Pay(3000, "refund-again");
  again.reply.reset();
  again.settlements.push_back({"lv-1", kWithdrawalPaid, 400});
  EXPECT_THROW(store->Apply(again), StoreConflict);
  EXPECT_EQ(store->FindWithdrawal("lv-1")->status, kWithdrawalFailed);
  EXPECT_EQ(store->LoadPlayer(playerId)->chips, 5000);
  EXPECT_EQ(store->LedgerSum(playerId), 5000);

  // The history is newest first and bounded.
  Change second = Pay(-3000, "apply-2");
  second.withdrawals.push_back({"lv-2", playerId, 500, 3000, 0.3, "open-id", kWithdrawalPending, 500, 0});
  store->Apply(second);
  auto history = store->Withdrawals(playerId, 1);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].tradeNo, "lv-2");
}

TEST_P(StoreTest, PlayersAreFoundByDeviceAndWechatAndCreatedOnce) {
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
  EXPECT_FALSE(store->FindPlayerByWechat(""));
  // Input is bound, never spliced into SQL.
  EXPECT_FALSE(store->FindPlayerByDevice("' OR '1'='1"));
  auto loaded = store->LoadPlayer(id);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->udid, "");
  EXPECT_EQ(loaded->wechatId, "o123");
  EXPECT_EQ(loaded->version, 1);
  EXPECT_FALSE(store->LoadPlayer(id + 1000));
}

TEST_P(StoreTest, OldAnswersArePurgedAndRecentOnesKept) {
  Change old = Pay(10, "old");
  old.reply->at = 100;
  store->Apply(old);
  Change recent = Pay(10, "recent");
  recent.reply->at = 1000;
  store->Apply(recent);
  EXPECT_EQ(store->PurgeReplies(500), 1);
  EXPECT_EQ(store->PurgeReplies(500), 0);
  EXPECT_FALSE(store->FindReply("old"));
  EXPECT_TRUE(store->FindReply("recent"));
  EXPECT_EQ(store->LedgerSum(playerId), 20);  // the ledger is never purged
}

TEST_P(StoreTest, ReportsAreCountedAndRecentWorthIsTheMeanOfTheDevicesRecentVideos) {
  store->AddReport({"ad_worth", "", "af-1", 0.2, "{}", 100, ""});
  store->AddReport({"ad_worth", "", "af-1", 0.4, "{}", 200, ""});
  store->AddReport({"ad_worth", "", "af-2", 5.0, "{}", 200, ""});
  store->AddReport({"ad_worth", "", "af-1", 9.0, "{}", 10, ""});  // too old
  store->AddReport({"login", "7", "af-1", 0, "{\"a\":\"\xe7\x99\xbb\"}", 100, ""});
  EXPECT_DOUBLE_EQ(store->RecentWorth("af-1", 50), 0.3);
  EXPECT_DOUBLE_EQ(store->RecentWorth("af-3", 50), 0.0);
  EXPECT_DOUBLE_EQ(store->RecentWorth("", 50), 0.0);
  EXPECT_EQ(store->CountReports("ad_worth"), 4);
  EXPECT_EQ(store->CountReports("login"), 1);
}

TEST_P(StoreTest, RecentWorthReadsOnlyTheNewestRowsOfTheDevice) {
  // Older rows worth 100 each, then the limit's worth of rows worth 1: only the newest count.
  for (int i = 0; i < 50; ++i) store->AddReport({"ad_worth", "", "af-busy", 100.0, "{}", 1000 + i, ""});
  for (int i = 0; i < Store::kRecentWorthRows; ++i) {
    store->AddReport({"ad_worth", "", "af-busy", 1.0, "{}", 2000 + i, ""});
  }
  EXPECT_DOUBLE_EQ(store->RecentWorth("af-busy", 0), 1.0);
}

TEST_P(StoreTest, AReportWithAStoredReplayKeyIsRefusedAndOthersAreKept) {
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

TEST_P(StoreTest, OldReportsAndExpiredTokensArePurged) {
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

TEST_P(StoreTest, ANewLoginRetiresThePlayersOtherTokensAndNoOneElses) {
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
TEST_P(StoreTest, AsyncChangesAreStoredInOrderAndEachHearsItsOutcome) {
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

// A stopping server closes the store while it can still answer: every change taken before is
// stored and heard of by the time Close returns, and one that comes after is refused unstored.
TEST_P(StoreTest, CloseFinishesTheChangesTakenAndRefusesLaterOnes) {
  constexpr int kChanges = 40;
  std::atomic<int> heard{0}, failed{0};
  PlayerRow row = *store->LoadPlayer(playerId);
  for (int i = 0; i < kChanges; ++i) {
    row.chips += 10;
    row.version += 1;  // each built on the one before
    Change change;
    change.player = row;
    change.ledger = {{playerId, 10, "test", "c" + std::to_string(i), 1}};
    change.reply = ReplyMemo{"c" + std::to_string(i), playerId, "{}", "", 1};
    store->ApplyAsync(change, [&](std::exception_ptr fault) {
      if (fault) ++failed;
      ++heard;
    });
  }
  store->Close();
  EXPECT_EQ(heard.load(), kChanges);
  EXPECT_EQ(failed.load(), 0);

  Change late = Pay(5, "late");
  std::promise<std::exception_ptr> outcome;
  store->ApplyAsync(late, [&](std::exception_ptr fault) { outcome.set_value(fault); });
  EXPECT_NE(outcome.get_future().get(), nullptr);
  store->Close();  // a second close is harmless
  // Reads still work, and show what was taken and nothing of the late change.
  EXPECT_EQ(store->LoadPlayer(playerId)->chips, 10 * kChanges);
  EXPECT_EQ(store->LedgerSum(playerId), 10 * kChanges);
  EXPECT_FALSE(store->FindReply("late"));
}

// Many players' chains of changes at once, as a busy server hands them in: every change lands,
// in order per player, and each balance is its ledger's sum.
TEST_P(StoreTest, ConcurrentChainsOfManyPlayersAllLand) {
  constexpr int kPlayers = 24, kPerPlayer = 40;
  std::vector<PlayerRow> rows(kPlayers);
  for (int p = 0; p < kPlayers; ++p) {
    rows[p].udid = "chain-" + std::to_string(p);
    rows[p].state = "{}";
    rows[p].id = store->CreatePlayer(rows[p]);
    rows[p].version = 1;
  }
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::future<void>> pending;
      for (int n = 0; n < kPerPlayer; ++n) {
        for (int p = t; p < kPlayers; p += 4) {
          PlayerRow& row = rows[p];
          row.version += 1;
          row.chips += 3;
          Change change;
          change.player = row;
          const std::string key = row.udid + "/" + std::to_string(n);
          change.ledger.push_back({row.id, 3, "test", key, 1});
          change.reply = ReplyMemo{key, row.id, "{}", "", 1};
          auto done = std::make_shared<std::promise<void>>();
          pending.push_back(done->get_future());
          store->ApplyAsync(std::move(change), [&failed, done](std::exception_ptr fault) {
            if (fault) ++failed;
            done->set_value();
          });
        }
      }
      for (auto& f : pending) f.wait();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed.load(), 0);
  for (const auto& row : rows) {
    auto stored = store->LoadPlayer(row.id);
    EXPECT_EQ(stored->version, 1 + kPerPlayer);
    EXPECT_EQ(stored->chips, 3 * kPerPlayer);
    EXPECT_EQ(store->LedgerSum(row.id), 3 * kPerPlayer);
  }
}

TEST_P(StoreTest, ScheduledWorkIsClaimedOncePerPeriod) {
  std::atomic<int> claimed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      if (store->ClaimTurn("purge", 1000, 10)) ++claimed;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(claimed.load(), 1);
  EXPECT_FALSE(store->ClaimTurn("purge", 1009, 10));
  EXPECT_TRUE(store->ClaimTurn("other", 1009, 10));  // each name has its own turns
  EXPECT_TRUE(store->ClaimTurn("purge", 1010, 10));
  EXPECT_FALSE(store->ClaimTurn("purge", 1011, 10));
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& info) { return info.param == Backend::kSqlite ? "Sqlite" : "Postgres"; });

// What only a database shared by several processes shows: each store object below stands for
// a node of its own, with its own connections.
class SharedPostgresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = lunaveo_test::ClusterUnavailable(); !why.empty()) GTEST_SKIP() << why;
    location = FreshSchema();
  }
  std::string location;
};

TEST_F(SharedPostgresTest, NodesStartingTogetherMigrateOnceAndAnOlderSchemaIsMigrated) {
  std::vector<std::future<std::unique_ptr<Store>>> opening;
  for (int i = 0; i < 4; ++i) {
    opening.push_back(std::async(std::launch::async, [&] { return OpenPostgresStore(location); }));
  }
  std::vector<std::unique_ptr<Store>> nodes;
  for (auto& f : opening) nodes.push_back(f.get());
  for (auto& n : nodes) EXPECT_EQ(n->schemaVersion(), PostgresStore::latestSchemaVersion());
  PlayerRow row;
  row.udid = "kept";
  row.state = "{}";
  const auto id = nodes[0]->CreatePlayer(row);
  nodes.clear();

  // Back to schema 2: what steps 3 to 5 add is gone until the store migrates it again.
  RunSql(location,
         "DROP FUNCTION lunaveo_apply(BIGINT, BIGINT, TEXT, BIGINT, TEXT, TEXT, BIGINT, JSONB, JSONB, TEXT, BIGINT,"
         " TEXT, TEXT, BIGINT, BIGINT, JSONB, JSONB, JSONB); DROP TABLE withdrawals;"
         " DROP FUNCTION lunaveo_apply(BIGINT, BIGINT, TEXT, BIGINT, TEXT, TEXT, BIGINT, JSONB, JSONB, TEXT, BIGINT,"
         " TEXT, TEXT, BIGINT, BIGINT, JSONB); DROP FUNCTION lunaveo_apply; DROP TABLE turns;"
         " UPDATE lunaveo_schema SET version = 2");
  auto store = OpenPostgresStore(location);
  EXPECT_EQ(store->schemaVersion(), PostgresStore::latestSchemaVersion());
  EXPECT_EQ(store->FindPlayerByDevice("kept"), id);
  EXPECT_TRUE(store->ClaimTurn("x", 1, 1));
  store.reset();

  RunSql(location, "UPDATE lunaveo_schema SET version = 99");
  EXPECT_THROW(OpenPostgresStore(location), std::runtime_error);
}

// The same request reaching two nodes at once (a client's retry through the load balancer):
// one stores it, the other is told it was applied, and the ledger holds it once.
TEST_F(SharedPostgresTest, CopiesOfOneChangeOnTwoNodesAreStoredOnce) {
  auto a = OpenPostgresStore(location);
  auto b = OpenPostgresStore(location);
  std::vector<std::int64_t> ids;
  for (int p = 0; p < 20; ++p) {
    PlayerRow row;
    row.udid = "twin-" + std::to_string(p);
    row.state = "{}";
    ids.push_back(a->CreatePlayer(row));
  }
  std::atomic<int> stored{0}, duplicate{0}, other{0};
  std::vector<std::promise<void>> done(ids.size() * 2);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    Change change;
    PlayerRow row = *a->LoadPlayer(ids[i]);
    row.version += 1;
    row.chips += 7;
    change.player = row;
    change.ledger.push_back({row.id, 7, "test", "twin", 1});
    change.reply = ReplyMemo{"twin-" + std::to_string(i), row.id, "{\"first\":1}", "", 1};
    for (int node = 0; node < 2; ++node) {
      (node ? *b : *a).ApplyAsync(change, [&, slot = i * 2 + node](std::exception_ptr fault) {
        if (!fault) {
          ++stored;
        } else {
          try {
            std::rethrow_exception(fault);
          } catch (const DuplicateReply&) {
            ++duplicate;
          } catch (...) {
            ++other;
          }
        }
        done[slot].set_value();
      });
    }
  }
  for (auto& d : done) d.get_future().wait();
  EXPECT_EQ(stored.load(), 20);
  EXPECT_EQ(duplicate.load(), 20);  // never a mere conflict: the copy waits for the first, then finds its memo
  EXPECT_EQ(other.load(), 0);
  for (auto id : ids) {
    EXPECT_EQ(a->LedgerSum(id), 7);
    EXPECT_EQ(b->LoadPlayer(id)->chips, 7);
  }
}

TEST_F(SharedPostgresTest, ADatabaseGoneAwayIsReportedAsUnavailableAndItsReturnIsNoticed) {
  auto store = OpenPostgresStore(location);
  PlayerRow row;
  row.udid = "restart";
  row.state = "{}";
  const auto id = store->CreatePlayer(row);
  auto pay = [&](const std::string& key) {
    PlayerRow current = *store->LoadPlayer(id);
    current.version += 1;
    current.chips += 5;
    Change change;
    change.player = current;
    change.ledger.push_back({id, 5, "test", key, 1});
    change.reply = ReplyMemo{key, id, "{}", "", 1};
    return change;
  };
  store->Apply(pay("before"));
  Change pending = pay("during");
  ASSERT_EQ(SharedCluster().Run("db-stop"), 0);
  EXPECT_THROW(store->Apply(pending), StoreUnavailable);
  EXPECT_THROW(store->LoadPlayer(id), StoreUnavailable);
  ASSERT_EQ(SharedCluster().Run("db-start"), 0);
  // The connections the restart cut are replaced without a fault reaching the caller.
  EXPECT_EQ(store->LoadPlayer(id)->chips, 5);
  store->Apply(pending);
  EXPECT_EQ(store->LedgerSum(id), 10);
  EXPECT_THROW(store->Apply(pending), DuplicateReply);
}

}  // namespace
}  // namespace server
