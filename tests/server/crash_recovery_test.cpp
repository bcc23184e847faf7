// The built lunaveo-server, killed with SIGKILL in the middle of a load and started again,
// still holds every change it acknowledged, and every ledger still adds up; SIGTERM stops it
// cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "server/payouts.h"
#include "server/rules/rules_config.h"
#include "server/store/store.h"
#include "tests/server/level_player.h"

namespace server::testing {
namespace {

// lunaveo-server as a child process on a free port.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& dataDir, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {LUNAVEO_SERVER_BINARY, "--listen", "127.0.0.1:0", "--data", dataDir,
                                     "--threads", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execv(LUNAVEO_SERVER_BINARY, argv.data());
      _exit(127);
    }
    close(out[1]);
    // The first line names the address: "listening http://127.0.0.1:PORT/".
    FILE* stream = fdopen(out[0], "r");
    char line[256] = {0};
    if (stream && std::fgets(line, sizeof line, stream)) {
      std::string text = line;
      auto colon = text.rfind(':');
      if (colon != std::string::npos) port_ = static_cast<std::uint16_t>(std::stoi(text.substr(colon + 1)));
    }
    if (stream) std::fclose(stream);
  }
  ~ServerProcess() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::uint16_t port() const { return port_; }
  // Sends the signal and answers the exit status (or the signal number, negated).
  int Stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  bool reaped_ = false;
};

// Returns once the players were answered more than `count` times (or a minute passed): the
// stop then comes with the load well under way, however slowly a busy machine gets there.
void WaitForAnswers(const std::vector<Acknowledged>& players, std::mutex& mutex, std::int64_t count) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    std::int64_t answered = 0;
    {
      std::lock_guard lock(mutex);
      for (const auto& p : players) answered += p.answers;
    }
    if (answered > count || std::chrono::steady_clock::now() >= limit) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class CrashRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device entropy;
    dataDir = (std::filesystem::temp_directory_path() / ("lunaveo-crash-" + std::to_string(entropy()))).string();
  }
  void TearDown() override { std::filesystem::remove_all(dataDir); }
  std::string dataDir;
};

TEST_F(CrashRecoveryTest, KilledDuringLoadKeepsEveryAcknowledgedChange) {
  std::vector<Acknowledged> players(4);
  for (std::size_t i = 0; i < players.size(); ++i) players[i].udid = "crash-device-" + std::to_string(i);
  std::mutex mutex;
  {
    ServerProcess process(dataDir);
    ASSERT_NE(process.port(), 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (auto& player : players) {
      load.emplace_back([&, port = process.port()] { Play(port, player, mutex, stop); });
    }
    WaitForAnswers(players, mutex, 40);
    EXPECT_EQ(process.Stop(SIGKILL), -SIGKILL);  // mid-load: requests are in flight
    stop = true;
    for (auto& t : load) t.join();
  }
  std::int64_t answered = 0;
  for (const auto& p : players) answered += p.answers;
  ASSERT_GT(answered, 20);  // the kill really came during a load

  ServerProcess again(dataDir);
  ASSERT_NE(again.port(), 0);
  for (const auto& player : players) {
    SCOPED_TRACE(player.udid);
    TestClient client(again.port(), player.udid, RealNow);
    client.authorization = player.authorization;
    auto login = client.Login("api/user/auto_login").As<LoginBean>();
    ASSERT_TRUE(login && login->code == 0 && login->data);
    // The one request in flight at the kill may have been applied without its answer; nothing
    // that was answered may be missing.
    EXPECT_GE(login->data->balance->chips, player.chips);
    EXPECT_GE(login->data->game->level, player.level);
  }
  EXPECT_EQ(again.Stop(SIGTERM), 0);

  auto store = OpenSqliteStore(dataDir + "/lunaveo-server.db");
  for (const auto& player : players) {
    auto row = store->LoadPlayer(player.userId);
    ASSERT_TRUE(row);
    EXPECT_EQ(store->LedgerSum(player.userId), row->chips) << player.udid;
  }
}

TEST_F(CrashRecoveryTest, SigtermFinishesRequestsInFlightAndExitsCleanly) {
  std::vector<Acknowledged> players(4);
  for (std::size_t i = 0; i < players.size(); ++i) players[i].udid = "term-device-" + std::to_string(i);
  std::mutex mutex;
  ServerProcess process(dataDir);
  ASSERT_NE(process.port(), 0);
  std::atomic<bool> stop{false};
  std::vector<std::thread> load;
  for (auto& player : players) load.emplace_back([&, port = process.port()] { Play(port, player, mutex, stop); });
  WaitForAnswers(players, mutex, 20);
  EXPECT_EQ(process.Stop(SIGTERM), 0);
  stop = true;
  for (auto& t : load) t.join();

  auto store = OpenSqliteStore(dataDir + "/lunaveo-server.db");
  for (const auto& player : players) {
    if (player.userId == 0) continue;
    auto row = store->LoadPlayer(player.userId);
    ASSERT_TRUE(row);
    // A graceful stop answers only what it committed: the stored balance is the last answered.
    EXPECT_EQ(row->chips, player.chips) << player.udid;
    EXPECT_EQ(store->LedgerSum(player.userId), row->chips) << player.udid;
  }
}

TEST_F(CrashRecoveryTest, PayoutsInFlightAtAKillAreEachSettledOnceAfterTheRestart) {
  // Chips to withdraw from the small target at once, and players who may withdraw (WeChat).
  std::filesystem::create_directories(dataDir);
  const std::string rules = dataDir + "/rules.json";
  {
    auto text = nlohmann::json::parse(DevelopmentRulesText());
    text["online_small"] = {{"chips", {5000}}, {"cooldown_seconds", 0}};
    std::ofstream(rules) << text.dump();
  }
  const std::vector<std::string> flags = {"--config", rules, "--development-wechat", "--payout-fail-share", "0.5"};
  auto with = [&](const char* delay) {
    auto all = flags;
    all.insert(all.end(), {"--payout-delay-ms", delay});
    return all;
  };
  std::vector<std::int64_t> users;
  {
    ServerProcess process(dataDir, with("250"));
    ASSERT_NE(process.port(), 0);
    for (int i = 0; i < 12; ++i) {
      TestClient client(process.port(), "payout-device-" + std::to_string(i), RealNow);
      wire::ParamMap login = TestClient::LoginParams();
      login["code"] = "test_payout_" + std::to_string(i);
      auto bean = client.Call("api/user/weixin", login).As<LoginBean>();
      ASSERT_TRUE(bean && bean->code == 0 && bean->data);
      client.authorization = bean->data->authorization;
      ASSERT_EQ(client.Call("api/online/small").code(), 0);
      ASSERT_EQ(client.Call("api/cash/apply", {{"cash_id", "500"}}).code(), 0);
      users.push_back(bean->data->user_id);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    EXPECT_EQ(process.Stop(SIGKILL), -SIGKILL);
  }
  {
    // The kill came with payouts decided and others still in flight.
    auto store = OpenSqliteStore(dataDir + "/lunaveo-server.db");
    EXPECT_GT(store->PendingWithdrawals().size(), 0u);
    EXPECT_LT(SimulatedWechatTransfer::ReadJournal(dataDir + "/simulated_wechat_transfers.log").size(), users.size());
  }
  {
    ServerProcess again(dataDir, with("10"));
    ASSERT_NE(again.port(), 0);
    auto store = OpenSqliteStore(dataDir + "/lunaveo-server.db");
    for (int i = 0; i < 500 && !store->PendingWithdrawals().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(store->PendingWithdrawals().empty());
    EXPECT_EQ(again.Stop(SIGTERM), 0);
  }

  auto store = OpenSqliteStore(dataDir + "/lunaveo-server.db");
  const auto journal = SimulatedWechatTransfer::ReadJournal(dataDir + "/simulated_wechat_transfers.log");
  EXPECT_EQ(journal.size(), users.size());
  for (std::int64_t user : users) {
    SCOPED_TRACE(user);
    auto withdrawals = store->Withdrawals(user, 10);
    ASSERT_EQ(withdrawals.size(), 1u);
    const auto& w = withdrawals[0];
    ASSERT_EQ(journal.count(w.tradeNo), 1u);
    const auto& decisions = journal.at(w.tradeNo);
    ASSERT_EQ(decisions.size(), 1u);  // asked for again after the restart, decided once
    EXPECT_EQ(w.status, decisions[0] == "paid" ? kWithdrawalPaid : kWithdrawalFailed);
    int refunds = 0;
    for (const auto& row : store->Ledger(user)) refunds += row.reason == "cash_refund";
    EXPECT_EQ(refunds, decisions[0] == "paid" ? 0 : 1);
    const auto row = store->LoadPlayer(user);
    EXPECT_EQ(row->chips, decisions[0] == "paid" ? 2000 : 5000);
    EXPECT_EQ(store->LedgerSum(user), row->chips);
  }
}

}  // namespace
}  // namespace server::testing
