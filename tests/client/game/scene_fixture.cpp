#include "scene_fixture.h"

#include <chrono>
#include <filesystem>
#include <unistd.h>

#include "client/app/game_scene.h"
#include "client/app/lunaveo_app.h"
#include "client/config/config_manager.h"
#include "client/game/camera_controller.h"
#include "client/game/game_controller.h"
#include "client/game/line_painter.h"
#include "client/net/api_manager.h"
#include "client/net/networking.h"
#include "client/net/wire/deployment_settings.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "engine/storage/key_value_store.h"
#include "engine/core/camera.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input_injector.h"

ScriptedGameServer::ScriptedGameServer() {
  server_.set_tcp_nodelay(true);
  // One request per connection: stopping then never waits out an idle keep-alive.
  server_.set_keep_alive_max_count(1);
  server_.Post(R"(/api/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (req.path == "/api/game/play") {
        PlayReport r;
        r.position = std::stoi(req.has_param("position") ? req.get_param_value("position") : "0");
        r.cut = req.get_param_value("cut");
        r.fixedPosition = std::stoi(req.has_param("fixed_position") ? req.get_param_value("fixed_position") : "0");
        r.fixedCut = req.get_param_value("fixed_cut");
        reports_.push_back(r);
      } else if (req.path == "/api/game/start") {
        ++startCalls_;
      }
    }
    res.set_content(R"({"code":0,"time":)" + std::to_string(now) + R"(,"data":{}})", "application/json");
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this]() { server_.listen_after_bind(); });
  // Stopping a server that has not entered its loop yet would leave the loop running.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptedGameServer::~ScriptedGameServer() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string ScriptedGameServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::vector<PlayReport> ScriptedGameServer::reports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reports_;
}

int ScriptedGameServer::startCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return startCalls_;
}

void GameSceneTest::SetUp() {
  // Guides and switches the scene saves go to a store of this test's own.
  store_ = std::filesystem::temp_directory_path() /
           ("lunaveo-scene-" + std::to_string(::getpid()) + "-" + std::to_string(++storeSerial_));
  engine::KeyValueStore::OpenInstance(store_);
  Player::Release();
  server_ = std::make_unique<ScriptedGameServer>();
  wire::DeploymentSettings settings = wire::DeploymentSettings::Defaults();
  settings.gameServerBaseUrl = server_->baseUrl();
  settings.reportServerBaseUrl = server_->baseUrl() + "report/";
  // The event log and anything else kept in the data folder goes with the store, not into the
  // working folder.
  settings.dataDir = store_.string();
  wire::DeploymentSettings::SetCurrent(settings);
  engine_ = std::make_unique<engine::Engine>(engine::ClockKind::Virtual);
  engine::LayerMask::SetLayerName(8, "Obstacle");
  engine::LayerMask::SetLayerName(9, "Fragment");
  ConfigManager::EnsureInstance();
  engine::SceneManager::ClearRegisteredScenes();
  engine::SceneManager::RegisterScene("Splash", []() {});
  engine::SceneManager::RegisterScene(GameScene::kName, &GameScene::Build);
  LocalPlayer::Clear();
  // Lives to spend: the prompt refuses to start a level without one.
  auto life = std::make_shared<LifeBean>();
  life->timestamp = LocalPlayer::GetTimestamp();
  life->extra = 3;
  LocalPlayer::UpdateLifeBean(life);
  // A player who has had today's three invitation tips: the login pop-ups would otherwise open
  // the tip over every scene and take the taps meant for the level.
  for (int i = 0; i < 3; ++i) Player::IncreaseInvite();
}

void GameSceneTest::TearDown() {
  Networking::CancelAllRequest();
  engine_.reset();
  server_.reset();
  Player::Release();
  std::error_code ec;
  std::filesystem::remove_all(store_, ec);
}

std::shared_ptr<Game> GameSceneTest::LevelRecord(std::vector<int32_t> orders, std::vector<int32_t> fixities) {
  auto game = std::make_shared<Game>();
  game->level = 2;
  game->count = static_cast<int32_t>(orders.size());
  game->orders = std::move(orders);
  if (!fixities.empty()) {
    game->fixities = std::make_shared<Fixed>();
    game->fixities->count = static_cast<int32_t>(fixities.size());
    game->fixities->orders = std::move(fixities);
  }
  game->start = 1;
  game->rp_normal = std::vector<int32_t>{300, 500};
  game->rp_large = std::vector<int32_t>{1200};
  return game;
}

void GameSceneTest::BuildScene(std::shared_ptr<Game> game) {
  if (game) LocalPlayer::UpdateGameInfo(game, true);
  // A fresh load, as every level is: the previous scene's objects go first.
  engine::SceneManager::LoadScene(GameScene::kName);
  StepFrames(2);
}

void GameSceneTest::SettleNetwork() {
  for (int i = 0; i < 200 && !Networking::Instance()->requests().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    engine_->Step(0.0f);
  }
}

void GameSceneTest::StepFrames(int frames) {
  for (int i = 0; i < frames; ++i) engine_->Step(kFrame);
}

void GameSceneTest::Step(double seconds) {
  const int frames = static_cast<int>(seconds / kFrame + 0.5);
  StepFrames(frames);
}

bool GameSceneTest::StepUntil(const std::function<bool()>& condition, double seconds) {
  const int frames = static_cast<int>(seconds / kFrame + 0.5);
  for (int i = 0; i < frames; ++i) {
    if (condition()) return true;
    engine_->Step(kFrame);
  }
  // Virtual time runs far ahead of the loopback peer on a busy machine: a condition that
  // waits on a request still out gets up to five seconds of the request's real time too.
  for (int i = 0; i < 2500 && !condition() && !Networking::Instance()->requests().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    engine_->Step(0.0f);
  }
  return condition();
}

glm::vec2 GameSceneTest::ScreenOf(const glm::vec3& world) const {
  return glm::vec2(engine::Camera::main()->WorldToScreenPoint(world));
}

void GameSceneTest::Swipe(const std::vector<glm::vec3>& worldPoints) {
  std::vector<glm::vec2> screen;
  for (const glm::vec3& p : worldPoints) screen.push_back(ScreenOf(p));
  SwipeScreen(screen);
}

void GameSceneTest::SwipeScreen(const std::vector<glm::vec2>& points) {
  if (points.empty()) return;
  engine::InputInjector::TouchBegin(0, points.front());
  StepFrames(1);
  for (size_t i = 1; i < points.size(); ++i) {
    engine::InputInjector::TouchMove(0, points[i]);
    StepFrames(1);
  }
  engine::InputInjector::TouchEnd(0, points.back());
  StepFrames(1);
}

void GameSceneTest::Tap(const glm::vec2& screen) {
  engine::InputInjector::TouchBegin(0, screen);
  StepFrames(1);
  engine::InputInjector::TouchEnd(0, screen);
  StepFrames(1);
}

CameraController* GameSceneTest::camera() const { return GameController::GetCameraController(); }
GameController* GameSceneTest::controller() const { return GameController::Instance(); }
LinePainter* GameSceneTest::painter() const { return GameController::GetLinePainter(); }
