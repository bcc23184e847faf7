// LunaveoApp: process and engine set-up shared by the headless run, tests and benchmarks.
#include "client/app/lunaveo_app.h"

#include "client/app/game_scene.h"
#include "client/app/splash_scene.h"
#include "client/config/config_manager.h"
#include "client/config/constants.h"
#include "client/net/api_service.h"
#include "client/player/local_player.h"
#include "client/startup/utils.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/attribution_sdk.h"
#include "engine/platform/crash_reporter.h"
#include "engine/platform/platform_settings.h"
#include "engine/storage/key_value_store.h"

void LunaveoApp::Initialise(const std::string& dataDir) {
  if (!dataDir.empty()) engine::KeyValueStore::OpenInstance(dataDir);
  // The SDK stand-ins keep their logs (analytics events, crash reports) beside the store.
  engine::PlatformSettings platform = engine::PlatformSettings::Current();
  platform.dataDir = dataDir;
  engine::PlatformSettings::SetCurrent(platform);
  LocalPlayer::Hooks hooks;
  hooks.udid = []() { return Utils::GetUUID(); };
  hooks.setCrashUserId = [](const std::string& id) { engine::CrashReporter::SetUserId(id); };
  hooks.requestConversionData = []() { engine::AttributionSdk::RequestConversionData(); };
  LocalPlayer::SetHooks(std::move(hooks));
  ApiService::SetWorthTracker([](double worth) { engine::AttributionSdk::TrackWorth(worth); });
  engine::LayerMask::SetLayerName(8, "Obstacle");
  engine::LayerMask::SetLayerName(9, "Fragment");
  // Read once per process: the catalogue outlives scene loads and engines.
  ConfigManager::EnsureInstance();
  // The services' public identifiers (WeChat app id, placement ids, crash-reporter id).
  static const bool constantsLoaded = (Constants::Load(ConfigManager::DefaultAssetsFolder() / "catalogue"), true);
  (void)constantsLoaded;
  engine::SceneManager::ClearRegisteredScenes();
  const int splash = engine::SceneManager::RegisterScene(SplashScene::kName, &SplashScene::Build);
  const int game = engine::SceneManager::RegisterScene(GameScene::kName, &GameScene::Build);
  if (splash != kSplashScene || game != kGameScene) {
    engine::Log::Error("scenes registered out of build order ({} and {})", splash, game);
  }
}
