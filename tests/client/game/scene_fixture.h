// A game scene on the virtual clock with a scripted game server behind it.
//
// The scene holds what the spine needs: the camera rig, the swipe trail, the HUD and panels,
// and a game controller. The server on 127.0.0.1 answers every call with an empty success
// and records the level reports, so tests can check what was reported and how often.
#pragma once

#include <httplib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/config/level_config.h"
#include "client/net/wire/player_records.h"
#include "engine/core/engine.h"

class CameraController;
class FlyerController;
class GameController;
class LinePainter;
struct FlyerData;
namespace engine {
class GameObject;
}

// One level report as the server received it.
struct PlayReport {
  int position = 0;
  std::string cut;
  int fixedPosition = 0;
  std::string fixedCut;
};

class ScriptedGameServer {
 public:
  ScriptedGameServer();
  ~ScriptedGameServer();
  std::string baseUrl() const;
  std::vector<PlayReport> reports() const;
  int startCalls() const;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<PlayReport> reports_;
  int startCalls_ = 0;
};

class GameSceneTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override;
  void TearDown() override;

  // A level record with these flyer and fixity orders; the scene is built from it.
  static std::shared_ptr<Game> LevelRecord(std::vector<int32_t> orders, std::vector<int32_t> fixities = {});
  // Builds the scene for `game` (nullptr: a scene without a level).
  void BuildScene(std::shared_ptr<Game> game);
  // Steps frames of kFrame until `seconds` of game time passed, giving the loopback
  // server time to answer while requests are out.
  void Step(double seconds);
  void StepFrames(int frames);
  // Steps until the condition holds; false after `seconds` of game time.
  bool StepUntil(const std::function<bool()>& condition, double seconds);
  // Lets requests that are out come back (in real time), frame by frame.
  void SettleNetwork();

  // Scripted finger: a swipe through world points at a depth, one segment per frame.
  void Swipe(const std::vector<glm::vec3>& worldPoints);
  void SwipeScreen(const std::vector<glm::vec2>& screenPoints);
  void Tap(const glm::vec2& screen);
  glm::vec2 ScreenOf(const glm::vec3& world) const;

  CameraController* camera() const;
  GameController* controller() const;
  LinePainter* painter() const;

  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<ScriptedGameServer> server_;
  std::filesystem::path store_;
  static inline int storeSerial_ = 0;
};
