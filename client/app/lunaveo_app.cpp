// LunaveoApp: process and engine set-up shared by the headless run, tests and benchmarks.
#include "client/app/lunaveo_app.h"

#include "client/activities/invite_rank_api.h"

#include "client/app/game_scene.h"
#include "client/ads/advertising_manager.h"
#include "client/ads/ui_ad_base.h"
#include "client/game/game_controller.h"
#include "client/game/tap_to_play.h"
#include "client/net/wire/deployment_settings.h"
#include "client/startup/loading_server.h"
#include "client/ui/ui_manager.h"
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

#include <ifaddrs.h>
#include <net/if.h>

#include <string_view>

namespace {

bool IsLoopbackHost(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  return url.starts_with("127.") || url.starts_with("localhost") || url.starts_with("[::1]");
}

// Whether the device has a way to the game server: a server on this machine always counts;
// otherwise some interface other than loopback must be up and running, as a phone asks
// whether it has Wi-Fi or mobile data.
bool NetworkReachable() {
  if (IsLoopbackHost(wire::DeploymentSettings::Current().gameServerBaseUrl)) return true;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;  // cannot tell: let the request itself find out
  bool up = false;
  for (ifaddrs* i = list; i != nullptr && !up; i = i->ifa_next) {
    const unsigned flags = i->ifa_flags;
    up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return up;
}

// The waiting overlay around a request the player waits for, after its 2-second delay.
void ShowWaiting(bool show) {
  if (show) {
    LoadingServer::Show(2);
  } else {
    LoadingServer::Hide();
  }
}

}  // namespace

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
  hooks.refreshInviteRankConfig = []() { InviteRank::InviteRankApi::UpdateInviteRankConfig(nullptr); };
  LocalPlayer::SetHooks(std::move(hooks));
  ApiService::SetWorthTracker([](double worth) { engine::AttributionSdk::TrackWorth(worth); });
  // Hooks from lower modules into the game, the ad service and the waiting overlay.
  AdvertisingManager::InstallServiceHook();
  UIAdBase::waitingOverlay = &ShowWaiting;
  TapToPlay::waitingOverlay = &ShowWaiting;
  UIAdBase::pauseBecauseAd = &GameController::PauseBecauseAd;
  UIManager::hideNative = []() { AdvertisingManager::Instance()->HideNative(); };
  TapToPlay::networkProbe = &NetworkReachable;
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
