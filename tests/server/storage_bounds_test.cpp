// The tables that grow with traffic stay bounded: answers past their memory, expired and
// replaced tokens and old reports are purged, as fast as they are made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <random>
#include <thread>

#include "server/housekeeping.h"
#include "server/store/store.h"
#include "tests/server/server_fixture.h"

namespace server::testing {
namespace {

TEST(HousekeeperTest, OnePassDrainsEverythingDueHoweverLargeTheBacklog) {
  std::random_device entropy;
  const auto path = std::filesystem::temp_directory_path() / ("lunaveo-housekeeping-" + std::to_string(entropy()) + ".db");
  {
    SqliteOptions options;
    options.fullSync = false;  // the purge is what is measured, not the disk
    auto store = OpenSqliteStore(path.string(), options);
    // More than a purge slice of each, so a pass that stopped after one slice would show.
    constexpr int kOld = 12000, kOldReports = 6000;
    std::promise<void> stored;
    for (int i = 0; i < kOld + 50; ++i) {
      Change memo;
      memo.reply = ReplyMemo{"key-" + std::to_string(i), 1, "{}", "", i < kOld ? 100 : 10000};
      store->ApplyAsync(std::move(memo), [&, i](std::exception_ptr fault) {
        EXPECT_FALSE(fault);
        if (i == kOld + 49) stored.set_value();
      });
    }
    stored.get_future().get();
    for (int i = 0; i < kOldReports + 20; ++i) {
      store->AddReport({"ad_worth", "", "af", 0.1, "{}", i < kOldReports ? 100 : 10000, "r" + std::to_string(i)});
    }
    PlayerRow row;
    row.udid = "device";
    row.state = "{}";
    const auto player = store->CreatePlayer(row);
    Change tokens;
    for (int i = 0; i < 10; ++i) tokens.tokens.push_back({"expired-" + std::to_string(i), player, 500});
    for (int i = 0; i < 5; ++i) tokens.tokens.push_back({"valid-" + std::to_string(i), player, 50000});
    store->Apply(tokens);

    Housekeeper::Retention retention;
    retention.replySeconds = 10000;
    retention.reportSeconds = 10000;
    Housekeeper housekeeper(*store, [] { return std::int64_t{20000}; }, retention);
    const auto purged = housekeeper.RunOnce();
    EXPECT_EQ(purged.replies, kOld);
    EXPECT_EQ(purged.tokens, 10);
    EXPECT_EQ(purged.reports, kOldReports);
    const auto left = store->Sizes();
    EXPECT_EQ(left.replies, 50);
    EXPECT_EQ(left.tokens, 5);
    EXPECT_EQ(left.reports, 20);
    EXPECT_TRUE(store->FindReply("key-" + std::to_string(kOld)));
    EXPECT_FALSE(store->FindReply("key-0"));
    EXPECT_EQ(housekeeper.RunOnce().replies, 0);  // nothing more is due
  }
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}

class StorageBoundsTest : public ServerTest {
 protected:
  void SetUp() override {
    housekeepingPeriod = std::chrono::milliseconds(10);
    ServerTest::SetUp();
    StartWithRules([](nlohmann::json& rules) {
      rules["clock"]["reply_memory_hours"] = 24;
      rules["clock"]["timestamp_window_seconds"] = 43200;
      rules["storage"]["report_days"] = 1;
    });
  }

  // Waits for the server's own housekeeping to bring every table within its bound.
  bool Within(const Store::TableSizes& bound, Store::TableSizes& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      seen = db().Sizes();
      if (seen.replies <= bound.replies && seen.tokens <= bound.tokens && seen.reports <= bound.reports) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }
};

TEST_F(StorageBoundsTest, MemoTokenAndReportTablesStayBoundedAsTheClockMovesOn) {
  constexpr int kPlayers = 3, kClaims = 10, kReports = 5, kRounds = 8;
  std::vector<std::unique_ptr<TestClient>> clients;
  for (int p = 0; p < kPlayers; ++p) {
    clients.push_back(NewClient("device-bounded-" + std::to_string(p)));
    ASSERT_EQ(clients.back()->GuestLogin().code(), 0);
  }
  const auto& settings = TestClient::settings();
  httplib::Client reports("127.0.0.1", server_->port());
  // Every round lies 6 hours after the last: the answers of five rounds are within their
  // 24 hours, and so are the reports of five rounds; each player holds its newest token and
  // the one it replaced, still in its grace. Each claim's video is kept as a report row too.
  const Store::TableSizes bound{5 * kPlayers * (1 + kClaims), 2 * kPlayers, 5 * kPlayers * (kReports + kClaims)};
  for (int round = 0; round < kRounds; ++round) {
    now += 6 * 3600;
    for (auto& client : clients) {
      ASSERT_EQ(client->Login("api/user/auto_login").code(), 0);
      for (int i = 0; i < kClaims; ++i) {
        auto claim = TestClient::AdParams("0.1");
        claim["network_click"] = std::to_string(i);
        ASSERT_EQ(client->Call("api/packet/normal", claim).code(), 0);
      }
      for (int i = 0; i < kReports; ++i) {
        wire::ParamMap report = {{"af_id", client->udid()}, {"network_id", "n"}, {"ad_source", "s"},
                                 {"revenue", "0.1"}, {"type", "1"}};
        wire::RequestSigner::AddReportCommonParams(report, "com.lunaveo.game", now.load(), 100,
                                                   wire::RequestSigner::RandomNonce());
        wire::RequestSigner::ReportSignature(report, settings.attributionAppKey, settings.attributionSecretKey);
        auto answer = reports.Post("/report/api/ad_worth", wire::UrlCodec::EncodeForm(report),
                                   "application/x-www-form-urlencoded");
        ASSERT_TRUE(answer && answer->body.find("\"status\":\"1\"") != std::string::npos);
      }
    }
    Store::TableSizes seen;
    EXPECT_TRUE(Within(bound, seen)) << "round " << round << ": " << seen.replies << " answers, " << seen.tokens
                                     << " tokens, " << seen.reports << " reports";
  }
  // The ledger is never purged: every balance still equals its rows.
  for (auto& client : clients) {
    auto id = db().FindPlayerByDevice(client->udid());
    ASSERT_TRUE(id);
    EXPECT_EQ(db().LedgerSum(*id), db().LoadPlayer(*id)->chips);
  }
}

}  // namespace
}  // namespace server::testing
