#pragma once
// Starts an embedded server on a free loopback port over a fresh data folder, with a clock the
// test moves by hand, and opens a second connection to its database for checks.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <memory>
#include <random>
#include <string>

#include "server/embedded_server.h"
#include "server/rules/rules_config.h"
#include "server/store/store.h"
#include "tests/server/test_client.h"

namespace server::testing {

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device entropy;
    dataDir_ = std::filesystem::temp_directory_path() /
               ("lunaveo-server-test-" + std::to_string(entropy()) + std::to_string(entropy()));
    StartServer();
  }

  void TearDown() override {
    db_.reset();
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir_, ignored);
    if (!rulesFile_.empty()) std::filesystem::remove(rulesFile_, ignored);
  }

  // Restarts the server with the development rules as `edit` leaves them.
  void StartWithRules(const std::function<void(nlohmann::json&)>& edit) {
    auto rules = nlohmann::json::parse(DevelopmentRulesText());
    edit(rules);
    rulesFile_ = dataDir_.string() + "-rules.json";
    std::ofstream(rulesFile_) << rules.dump();
    StartServer(rulesFile_);
  }

  void StartServer(const std::string& configFile = {}) {
    server_.reset();
    EmbeddedServerOptions options;
    options.dataDir = dataDir_.string();
    options.configFile = configFile;
    options.ioThreads = 4;
    options.metricsPort = 0;
    options.developmentWechat = developmentWechat;
    options.housekeepingPeriod = housekeepingPeriod;
    options.payoutDelay = payoutDelay;
    options.payoutFailShare = payoutFailShare;
    options.clock = [this] { return now.load(); };
    server_ = std::make_unique<EmbeddedServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
  }

  std::unique_ptr<TestClient> NewClient(const std::string& udid) {
    return std::make_unique<TestClient>(server_->port(), udid, [this] { return now.load(); });
  }

  // A second connection to the server's database (WAL lets it read beside the server).
  Store& db() {
    if (!db_) db_ = OpenSqliteStore((dataDir_ / "lunaveo-server.db").string());
    return *db_;
  }

  // The exact bytes the client would resend after a lost answer.
  struct Signed {
    std::string body;
    httplib::Headers headers;
  };
  Signed Sign(TestClient& client, wire::ParamMap params) {
    wire::RequestSigner::AddServerCommonParams(params, "com.lunaveo.game", now.load(), 100, client.udid());
    wire::RequestSigner::ServerSignature(client.authorization, params, TestClient::settings().authKey);
    return {wire::UrlCodec::EncodeForm(params), {{"authorization", client.authorization}}};
  }

  std::size_t LedgerRows(std::int64_t user, const std::string& reason) {
    std::size_t n = 0;
    for (const auto& row : db().Ledger(user)) n += row.reason == reason;
    return n;
  }

  bool developmentWechat = true;  // the test codes log in, as on a development machine
  std::chrono::milliseconds payoutDelay{20};  // the simulated WeChat transfers
  double payoutFailShare = 0;
  std::chrono::milliseconds housekeepingPeriod{1000};
  std::atomic<std::int64_t> now{1766448000};  // 2025-12-23 00:00 UTC
  std::filesystem::path dataDir_;
  std::filesystem::path rulesFile_;
  std::unique_ptr<EmbeddedServer> server_;
  std::unique_ptr<Store> db_;
};

}  // namespace server::testing
