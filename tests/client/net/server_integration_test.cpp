// The client's facade against the reference server over loopback: what the server accepts is
// the real check of parameters, headers, signatures (wrapped ones included) and the level loop.
#include "client/net/api_manager.h"

#include "client/net/api_service.h"
#include "client/startup/splash.h"
#include "server/embedded_server.h"
#include "tests/client/net/api_fixture.h"

namespace {

using namespace nettest;

class ServerIntegrationTest : public ApiFixture {
 protected:
  std::unique_ptr<server::EmbeddedServer> reference;

  void SetUp() override {
    ApiFixture::SetUp();
    // The development keys on both sides, as a local client and server run out of the box;
    // the server takes them from the settings when it starts.
    wire::DeploymentSettings settings = wire::DeploymentSettings::Defaults();
    settings.dataDir = dir.string();
    // Installed twice: here so the server starts with the same keys as the client, and again after
    // Start, because the base addresses are taken from the running server.
    wire::DeploymentSettings::SetCurrent(settings);
    server::EmbeddedServerOptions options;
    options.dataDir = (dir / "server").string();
    reference = std::make_unique<server::EmbeddedServer>(options);
    std::string error;
    ASSERT_TRUE(reference->Start(&error)) << error;
    settings.gameServerBaseUrl = reference->gameBaseAddress();
    settings.reportServerBaseUrl = reference->reportBaseAddress();
    wire::DeploymentSettings::SetCurrent(settings);
  }
  void TearDown() override {
    // Requests are cancelled while the server still exists, and the base fixture is torn down last
    // because it was set up first.
    Networking::CancelAllRequest();
    if (reference) reference->Stop();
    reference.reset();
    ApiFixture::TearDown();
  }

  // Hands call a callback that notes its arrival and its record, then pumps for up to 10 seconds.
  // The flag is separate from the record because a failed request answers with null, which must
  // not look like a time-out. T is named by the caller; Call is deduced.
  template <class T, class Call>
  std::shared_ptr<T> Await(Call call) {
    bool called = false;
    std::shared_ptr<T> record;
    call([&](std::shared_ptr<T> r) {
      called = true;
      record = std::move(r);
    });
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function returns a
    // record; after a time-out the result is null.
    EXPECT_TRUE(PumpUntil([&] { return called; }, std::chrono::seconds(10)));
    return record;
  }
};

TEST_F(ServerIntegrationTest, GuestLoginConfigsAndAWholeLevel) {
  auto login = Await<LoginBean>([](auto cb) { ApiManager::Login(cb); });
  ASSERT_NE(login, nullptr) << "toast: " << ToastText();
  EXPECT_FALSE(login->authorization.empty());
  EXPECT_EQ(LocalPlayer::GetAuthorization(), login->authorization);

  auto config = Await<ConfigBean>([](auto cb) { ApiManager::GetConfigs(cb); });
  ASSERT_NE(config, nullptr) << "toast: " << ToastText();

  auto start = Await<LifeGameBalance>([](auto cb) { ApiManager::GameStart(cb); });
  ASSERT_NE(start, nullptr) << "toast: " << ToastText();
  LocalPlayer::UpdateGameInfo(start->game, true);
  LocalPlayer::UpdateBalance(start->balance);
  LocalPlayer::UpdateLifeBean(start->life);
  const std::shared_ptr<Game> game = LocalPlayer::GameInfo();
  ASSERT_NE(game, nullptr);
  ASSERT_GT(game->count, 0);

  // Positions count from 1 to game->count inclusive. The calls are not waited for one by one; the
  // PumpUntil after GameEnd waits for the whole level.
  for (int position = 1; position <= game->count; ++position) {
    // Nothing cut: the server accepts no more cuts than its level holds.
    wire::ItemCuts none;
    ApiManager::GamePlay(position, &none, 0, nullptr);
  }
  ApiManager::GameEnd();
  ASSERT_TRUE(PumpUntil([] { return ApiManager::IsGameCompleted(); }, std::chrono::seconds(10)))
      << "flyers " << ApiManager::flyerCompleted() << " fixities " << ApiManager::fixityCompleted() << " toast "
      << ToastText();
  EXPECT_EQ(ToastText(), "");
}

TEST_F(ServerIntegrationTest, AutomaticLoginWithTheStoredTokenIsAccepted) {
  auto first = Await<LoginBean>([](auto cb) { ApiManager::Login(cb); });
  ASSERT_NE(first, nullptr);
  LocalPlayer::Clear();  // as after a restart of the process: only the store remembers
  auto second = Await<LoginBean>([](auto cb) { ApiManager::Login(cb); });
  ASSERT_NE(second, nullptr) << "toast: " << ToastText();
  // The same user_id shows that the second login returned to the first account though LocalPlayer
  // had been cleared.
  EXPECT_EQ(second->user_id, first->user_id);
  auto pass = Await<LoginBean>([](auto cb) { ApiManager::PassDayLogin(cb); });
  ASSERT_NE(pass, nullptr) << "toast: " << ToastText();
}

TEST_F(ServerIntegrationTest, AForgedTokenEndsInARestart) {
  StoreAuthorization("1_" + std::string(90, 'x') + "_forged");
  // The count may already be above zero from other tests in the process, so the test compares with
  // the value before the call.
  const int before = Splash::restartCount();
  // The callback still has to run, with null, or Await itself fails.
  auto record = Await<::CashApply>([](auto cb) { ApiManager::CashInfo(cb); });
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(Splash::restartCount(), before + 1);
  EXPECT_EQ(LocalPlayer::GetAuthorization(), "");
}

TEST_F(ServerIntegrationTest, ReportServerAcceptsSignedReportsAndAnswersTheWorth) {
  std::vector<double> tracked;
  // The report calls take no callback, so the tracker is the sign here that the server answered.
  // It holds tracked by reference and is reset to nullptr before that vector goes out of scope.
  ApiService::SetWorthTracker([&](double worth) { tracked.push_back(worth); });
  ApiService::ReportDevice("0");
  ApiService::ReportLogin("0");
  ApiService::ReportABTest("ad2chips", "a");
  ApiService::ReportInterstitialWorth("topon_gdt", "b123", 0.25);
  ASSERT_TRUE(PumpUntil([&] { return !tracked.empty(); }, std::chrono::seconds(10)));
  EXPECT_GE(tracked[0], 0.0);
  ApiService::SetWorthTracker(nullptr);
}

}  // namespace
