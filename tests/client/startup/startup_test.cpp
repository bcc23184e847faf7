/*
 * Checks the start-up code against real storage: a key-value store and an event log in a temporary
 * folder. The fixture points the store, the deployment settings and the platform settings at that
 * one folder before each test and puts the process-wide state back afterwards. Time comes from an
 * engine on a virtual clock, so nothing due on a later frame happens until a test steps the
 * engine. The tests cover what a restart must wipe, how long the device id lasts, the form of the
 * device facts and the order of logged events.
 */
#include "client/net/image_downloader.h"
#include "client/net/networking.h"
#include "client/net/wire/deployment_settings.h"
#include "client/player/local_player.h"
#include "client/startup/ranger_app_log_sdk.h"
#include "client/startup/sdk_manager.h"
#include "client/startup/splash.h"
#include "client/startup/utils.h"
#include "client/ui/messenger.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/platform_settings.h"
#include "engine/storage/key_value_store.h"
#include "engine/tween/tweens.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <regex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Store, settings, scenes, message bus and login are shared by the whole process, so SetUp and
// TearDown both reset state; otherwise one test's login or folder would leak into the next.
class StartupTest : public ::testing::Test {
 protected:
  engine::Engine engine{engine::ClockKind::Virtual};
  fs::path dir;

  void SetUp() override {
    // Process id and test name together keep parallel runs, and tests within one run, out of each
    // other's folders.
    dir = fs::temp_directory_path() /
          ("lunaveo_startup_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Must come before OpenInstance: a folder left by an aborted run with the same process id
    // could hold an old login or device id.
    fs::remove_all(dir);
    engine::KeyValueStore::OpenInstance(dir);
    auto settings = wire::DeploymentSettings::Defaults();
    settings.dataDir = dir.string();
    wire::DeploymentSettings::SetCurrent(settings);
    engine::PlatformSettings platform;
    platform.dataDir = dir.string();
    engine::PlatformSettings::SetCurrent(platform);
    LocalPlayer::Clear();
  }
  void TearDown() override {
    // Back to the defaults, so that no later test is left pointing at the folder deleted below.
    wire::DeploymentSettings::SetCurrent(wire::DeploymentSettings::Defaults());
    engine::PlatformSettings::SetCurrent(engine::PlatformSettings());
    engine::SceneManager::ClearRegisteredScenes();
    Messenger::UnRegisterAll();
    LocalPlayer::Clear();
    // With an error code remove_all reports a failure instead of throwing, so a file that cannot
    // be deleted does not fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

struct Listener {
  int heard = 0;
  void OnBalance() { ++heard; }
};

TEST_F(StartupTest, RestartCancelsRequestsClearsTheBusAndTheLoginAndLoadsTheSplash) {
  int splashLoads = 0;
  engine::SceneManager::RegisterScene(Splash::kSceneName, [&] { ++splashLoads; });
  engine::KeyValueStore::Instance().SetString(LocalPlayer::kAuthKey, "1_tok_x");
  // Shows that there is a login to lose; without it the empty authorization expected after the
  // restart would prove nothing.
  ASSERT_EQ(LocalPlayer::GetAuthorization(), "1_tok_x");

  Listener listener;
  Messenger::Register("balance_changed", &listener, &Listener::OnBalance);
  bool delivered = false;
  // Nothing listens on this port; the request would fail and be delivered, were it not cancelled.
  Networking::Post("http://127.0.0.1:9/api/x", std::nullopt, std::nullopt, [&](const Response&) { delivered = true; },
                   0, 1, 15);
  int imageCalls = 0;
  int target = 0;
  ImageDownloader::Load<int>(&target, "http://127.0.0.1:9/a.png", [&](int*, const engine::SpriteRef&) { ++imageCalls; });
  engine::GameObject* spinner = engine::GameObject::Create("spinner");
  // No engine step runs between here and the restart, so the tween cannot end by itself. That Kill
  // later finds nothing shows that Restart removed it.
  engine::Tweens::LocalRotate(spinner->transform(), glm::vec3(0, 0, -360), 2.0f).SetLoops(-1);
  // The counter belongs to the class and may already have moved in this process, so only the
  // difference is checked.
  const int before = Splash::restartCount();

  Splash::Restart();

  EXPECT_EQ(Splash::restartCount(), before + 1);
  EXPECT_TRUE(Networking::Instance()->requests().empty());
  EXPECT_FALSE(ImageDownloader::Instance()->IsPending("http://127.0.0.1:9/a.png"));
  EXPECT_EQ(LocalPlayer::GetAuthorization(), "");
  EXPECT_FALSE(engine::KeyValueStore::Instance().HasKey(LocalPlayer::kAuthKey));
  EXPECT_EQ(engine::Tweens::Kill(spinner->transform()), 0);  // nothing left to kill
  Messenger::Send("balance_changed");
  EXPECT_EQ(listener.heard, 0);
  // One virtual second gives the scene time to load and any surviving request time to call back;
  // the three checks below mean little without it.
  engine.StepFor(1.0);
  EXPECT_EQ(splashLoads, 1);
  EXPECT_FALSE(delivered);
  EXPECT_EQ(imageCalls, 0);
}

TEST_F(StartupTest, DeviceIdIsCreatedOnceAndKeptAcrossReopening) {
  const std::string id = Utils::GetUUID();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << id;
  // The second call must read the stored id back rather than make one; the two getters below
  // return the same id.
  EXPECT_EQ(Utils::GetUUID(), id);
  EXPECT_EQ(Utils::GetIDFA(), id);
  EXPECT_EQ(Utils::GetAppFlyerID(), id);
  engine::KeyValueStore::OpenInstance(dir);  // as after a restart of the process
  EXPECT_EQ(Utils::GetUUID(), id);
  engine::KeyValueStore::Instance().SetString("player_udid", "");
  EXPECT_NE(Utils::GetUUID(), id);  // an emptied id is made anew
}

TEST_F(StartupTest, DeviceFactsHaveTheirShapes) {
  Utils::ResetForTests();
  // An ordered_json keeps the keys as written. Plain json sorts them, and would give model, name,
  // os, ua whatever the real order.
  auto info = nlohmann::ordered_json::parse(Utils::GetDeviceInfo());
  std::vector<std::string> keys;
  for (auto it = info.begin(); it != info.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"os", "name", "model", "ua"}));
  EXPECT_FALSE(Utils::GetTimeZone().empty());
  // The language must be a tag with a hyphen, of the form en-US, not a bare language code.
  EXPECT_NE(Utils::GetLanguage().find('-'), std::string::npos);
  EXPECT_GT(Utils::GetVersionCode(), 0);
  EXPECT_FALSE(Utils::GetBundleId().empty());
}

TEST_F(StartupTest, TrackedEventsLandInTheDataFolderLogWithTheirTime) {
  // Taken in milliseconds of the system clock, because the logged times are compared with it
  // directly.
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  SdkManager::TrackEvent("Game_enter");
  SdkManager::TrackEvent("Level_complete");
  EXPECT_EQ(RangerAppLogSdk::LogPath(), (dir / RangerAppLogSdk::kLogFileName).string());
  auto events = RangerAppLogSdk::ReadLog();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].second, "Game_enter");
  EXPECT_EQ(events[1].second, "Level_complete");
  EXPECT_GE(events[0].first, before);
  // Not strictly less: both events can fall within the same millisecond.
  EXPECT_LE(events[0].first, events[1].first);
}

}  // namespace
