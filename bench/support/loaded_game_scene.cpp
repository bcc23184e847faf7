/*
 * Puts the game scene under a fixed load on a virtual clock, so benchmark frames are timed against
 * a comparable amount of work. The constructor opens a temporary store, creates the engine,
 * registers the scenes and sets the player's level and auto-cut before it loads the scene, then
 * starts the game and calls Populate. Populate can be called again later: it moves the camera
 * back, travels for 40 frames and replaces the flyers and pieces. Both counters walk the global
 * object list instead of the kept references, so they report what the scene holds at that moment.
 */
#include "bench/support/loaded_game_scene.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "client/app/game_scene.h"
#include "client/config/config_manager.h"
#include "client/game/camera_controller.h"
#include "client/game/flyer_controller.h"
#include "client/game/flyer_slash_item.h"
#include "client/game/flyer_trigger.h"
#include "client/game/game_controller.h"
#include "client/game/model_factory.h"
#include "client/game/slash_item.h"
#include "client/player/local_player.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/object_ops.h"
#include "engine/core/scene_manager.h"
#include "engine/core/screen.h"
#include "engine/storage/key_value_store.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int32_t kApple = 1009;

// `count` matches the twelve entries of `orders`; change both together.
std::shared_ptr<Game> LongLevel() {
  auto game = std::make_shared<Game>();
  game->level = 5;
  game->orders = std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  game->count = 12;
  game->start = 1;
  game->auto_cut = 3;
  return game;
}

// Six flyers ahead of the camera, beyond the auto-cut reach, on long paths.
void LaunchFlyers(std::vector<engine::Ref<engine::GameObject>>& flyers) {
  // A flyer may already have ended by itself; its reference then reads as gone and is skipped.
  for (auto& f : flyers) {
    if (f) engine::DestroyImmediate(f.Get());
  }
  flyers.clear();
  // Every path point is built on this distance: flyer 0 is created at z = reach + 2.0 and flyer 5
  // at reach + 3.5, and no point lies nearer than reach + 2.0.
  const float reach = ConfigManager::GameConfig().flyerSlowlyDis;
  for (int i = 0; i < 6; ++i) {
    FlyerData d;
    d.flyerId = kApple;
    d.position = i + 1;
    d.time = 30.0f;
    d.decelerationRatio = 0.5f;
    // Gives 0, 1, 2, 0, 1, 2, so each value is used by two flyers.
    d.flyWay = i % 3;
    d.created = glm::vec3(-0.5f + 0.2f * i, 0.1f * (i % 2), reach + 2.0f + 0.3f * i);
    d.controlled = glm::vec3(0.0f, 0.3f, reach + 2.5f);
    d.destroyed = glm::vec3(0.5f - 0.2f * i, 0.0f, reach + 2.0f + 0.3f * i);
    d.axis = glm::vec3(0.0f, 0.0f, 1.0f);
    d.angular = 90.0f;
    flyers.emplace_back(FlyerTrigger::GenerateFlyer(d));
  }
}

// Twenty pieces from ten real cuts of apples that belong to no flyer (so nothing reports).
void CutPieces() {
  // Pieces from an earlier call go first, or every Populate would add another twenty to the load.
  for (engine::GameObject* go : engine::GameObject::AllObjects()) {
    if (go->layer() == SlashItem::kFragmentLayer) engine::DestroyImmediate(go);
  }
  const FlyerModelConfig* model = ConfigManager::GetFlyerModelConfig(kApple);
  engine::GameObject* prefab = ModelFactory::Load(model->model, model->modelPath);
  const glm::vec3 lens = GameController::GetMainCameraPosition();
  for (int i = 0; i < 10; ++i) {
    engine::GameObject* apple = engine::Instantiate(prefab);
    apple->transform()->SetPosition(lens + glm::vec3(-0.3f + 0.06f * i, 0.2f, 1.0f));
    auto* item = apple->GetComponent<FlyerSlashItem>();
    // Set by hand before the cut, since these apples do not come from GenerateFlyer.
    item->material = GameController::GetMaterial();
    // A plane through the apple's own position with an upward normal halves it, so ten apples give
    // twenty pieces.
    item->SliceSelf(apple->transform()->position(), glm::vec3(0.0f, 1.0f, 0.0f));
  }
}

}  // namespace

LoadedGameScene::LoadedGameScene(int width, int height, const std::function<void(engine::Engine&)>& beforeLoad) {
  // Guides the scene saves go to a throw-away store, never the user's.
  store_ = std::filesystem::temp_directory_path() / ("lunaveo-bench-" + std::to_string(::getpid()));
  engine::KeyValueStore::OpenInstance(store_);
  engine_ = std::make_unique<engine::Engine>(engine::ClockKind::Virtual);
  engine::Screen::SetResolution(width, height);
  if (beforeLoad) beforeLoad(*engine_);
  engine::LayerMask::SetLayerName(8, "Obstacle");
  engine::LayerMask::SetLayerName(9, "Fragment");
  ConfigManager::EnsureInstance();
  // The registry is static and outlives an engine, so entries from an earlier instance are dropped
  // before the names are registered again.
  engine::SceneManager::ClearRegisteredScenes();
  engine::SceneManager::RegisterScene("Splash", []() {});
  engine::SceneManager::RegisterScene(GameScene::kName, &GameScene::Build);
  // The level and auto-cut are set before LoadScene, so the scene already finds them while it is
  // built.
  LocalPlayer::UpdateGameInfo(LongLevel(), true);
  LocalPlayer::SetAutoCut(true);
  engine::SceneManager::LoadScene(GameScene::kName);
  engine_->StepFrames(2, kFrame);
  GameController::StartGame();
  Populate();
}

// Auto-cut is static state and is switched off so that it does not leak into whatever runs next.
// The error_code overload keeps a failed folder removal from throwing out of the destructor.
LoadedGameScene::~LoadedGameScene() {
  LocalPlayer::SetAutoCut(false);
  engine_.reset();
  std::error_code ec;
  std::filesystem::remove_all(store_, ec);
}

void LoadedGameScene::Populate() {
  // Back to the road's start, so the finish line is never reached mid-measurement.
  if (CameraController* camera = GameController::GetCameraController()) {
    camera->transform()->SetPosition(glm::vec3(0.0f, GameScene::kCameraHeight, 0.0f));
    camera->StartMoving();
  }
  // Travel a while first, so the speed lines stream as they do mid-level.
  engine_->StepFrames(40, kFrame);
  // Launched only after the travel, so those 40 frames neither use up flight time nor let the
  // pieces fall away.
  LaunchFlyers(flyers_);
  CutPieces();
  engine_->Step(kFrame);
}

int LoadedGameScene::flyersInFlight() const {
  int n = 0;
  for (engine::GameObject* go : engine::GameObject::AllObjects()) n += go->GetComponent<FlyerController>() != nullptr ? 1 : 0;
  return n;
}

int LoadedGameScene::pieces() const {
  int n = 0;
  for (engine::GameObject* go : engine::GameObject::AllObjects()) {
    // An object queued for destruction can still be in the list, so it is left out of the count.
    n += go->layer() == SlashItem::kFragmentLayer && !go->IsDestroyPending() ? 1 : 0;
  }
  return n;
}
