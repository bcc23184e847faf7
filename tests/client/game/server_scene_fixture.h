// A game scene after a real start-up against the reference server, on the virtual clock:
// the player is a guest who played before, so the splash logs in automatically, and the ad
// service has a rewarded video ready. The device's clock moves with the virtual one.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "client/ads/advertising_manager.h"
#include "client/app/lunaveo_app.h"
#include "client/app/splash_scene.h"
#include "client/game/game_controller.h"
#include "client/net/api_manager.h"
#include "client/net/networking.h"
#include "client/net/wire/deployment_settings.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/ui/ui_manager.h"
#include "client/util/time_utils.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/http/http_client.h"
#include "server/embedded_server.h"
#include "server/rules/rules_config.h"

class ServerSceneTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;
  // 2027-01-06 12:00 in the development rules' UTC+8 (04:00 UTC).
  static constexpr std::int64_t kNoon = 1799208000;

  // The server's rules for this test, from the development rules.
  virtual void AdjustRules(nlohmann::json& rules) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lunaveo-scene-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    auto rules = nlohmann::json::parse(server::DevelopmentRulesText());
    AdjustRules(rules);
    std::ofstream(dir_ / "rules.json") << rules.dump();
    server::EmbeddedServerOptions options;
    options.dataDir = (dir_ / "server").string();
    options.configFile = (dir_ / "rules.json").string();
    // The server's clock runs in real time from noon of a server day, so no test meets a
    // day's end (at midnight in UTC+8 the day's limits, tips and pages start over).
    const auto realStart = std::chrono::steady_clock::now();
    options.clock = [realStart] {
      return kNoon + std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - realStart).count();
    };
    server_ = std::make_unique<server::EmbeddedServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;

    wire::DeploymentSettings settings = wire::DeploymentSettings::Defaults();
    settings.gameServerBaseUrl = server_->gameBaseAddress();
    settings.reportServerBaseUrl = server_->reportBaseAddress();
    settings.dataDir = dir_.string();
    settings.adScript = R"({"seed": 4, "load_latency": 0.5, "video_seconds": 3,
                            "firms": [{"firm": 8, "adsource_id": "g-1", "revenue": [0.02, 0.04]}]})";
    wire::DeploymentSettings::SetCurrent(settings);
    engine_ = std::make_unique<engine::Engine>(engine::ClockKind::Virtual);
    // Two claims seconds of play apart are two requests, as they are for a person (in the
    // same second they would be one).
    const auto start = std::chrono::system_clock::from_time_t(kNoon);
    TimeUtils::SetClock([start]() {
      return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                         std::chrono::duration<double>(engine::Time::realtimeSinceStartupAsDouble()));
    });
    LocalPlayer::Clear();
    Player::Release();
    ApiManager::Reset();
    LunaveoApp::Initialise(dir_.string());
    // A player who has had today's three invitation tips, so the login pop-ups do not open the
    // tip over the panels these tests open.
    for (int i = 0; i < 3; ++i) Player::IncreaseInvite();
    bool answered = false;
    ApiManager::Login([&](std::shared_ptr<LoginBean>) { answered = true; });
    ASSERT_TRUE(StepUntil([&] { return answered; }, 30));
    engine::SceneManager::LoadScene(SplashScene::kName);
    ASSERT_TRUE(StepUntil([] { return GameController::Instance() != nullptr && UIManager::Instance() != nullptr; }, 60));
    ui = UIManager::Instance();
    ASSERT_TRUE(StepUntil([] { return AdvertisingManager::Instance()->IsRewardedVideoReady(); }, 5));
  }

  void TearDown() override {
    engine::HttpClient::Instance().CancelAll();
    Networking::CancelAllRequest();
    engine_.reset();
    server_.reset();
    TimeUtils::SetClock(nullptr);
    LocalPlayer::Clear();
    Player::Release();
    ApiManager::Reset();
    wire::DeploymentSettings::SetCurrent(wire::DeploymentSettings::Defaults());
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Steps frames until the condition holds; the loopback server gets a moment between frames.
  // `seconds` is game time; frames stepped while a transfer is on the wire are not counted,
  // since how long the embedded server takes to answer depends on how busy the machine is.
  // Those waits are bounded on real time instead.
  bool StepUntil(const std::function<bool()>& done, double seconds) {
    double left = seconds;
    const auto realLimit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (left < 0 || std::chrono::steady_clock::now() > realLimit) return false;
      if (engine::HttpClient::Instance().Pending() > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      } else {
        left -= kFrame;
      }
      engine_->Step(kFrame);
    }
    return true;
  }
  void StepFor(double seconds) { engine_->StepFor(seconds, kFrame); }
  // A moment of play, then every request under way answered: no answer of the start-up's (or
  // of a panel's show) lands later on a record the test sets.
  void SettleRequests(double seconds = 1.0) {
    StepFor(seconds);
    ASSERT_TRUE(StepUntil([] { return engine::HttpClient::Instance().Pending() == 0; }, 20));
  }
  // Settles the start-up's requests and closes whatever it popped, for tests of one panel.
  void SettleStartUp() {
    SettleRequests();
    if (HasFatalFailure()) return;
    ui->Clear();
    StepFor(0.5);
  }

  std::filesystem::path dir_;
  std::unique_ptr<server::EmbeddedServer> server_;
  std::unique_ptr<engine::Engine> engine_;
  UIManager* ui = nullptr;
};
