// SplashScene: the headless start-up flow into the game scene.
#include "client/app/splash_scene.h"

#include "client/app/game_scene.h"
#include "client/ads/advertising_manager.h"
#include "client/startup/sdk_manager.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"

namespace {
std::function<void(const std::string&)>& FailureListener() {
  static std::function<void(const std::string&)> listener;
  return listener;
}

// The placements of the player's test group of each ad kind ("video", "inter", ...).
AdUnits AdUnitsOf(const std::shared_ptr<ConfigBean>& config) {
  AdUnits units;
  if (!config || !config->ad_unit) return units;
  auto unit = [&](const char* kind) -> std::string {
    auto it = config->ad_unit->find(kind);
    if (it == config->ad_unit->end()) return {};
    auto custom = it->second.find("custom");
    if (custom == it->second.end() || !custom->second) return {};
    return custom->second->GetAdUnit(LocalPlayer::GetABTestGroup(kind));
  };
  units.video = unit("video");
  units.inter = unit("inter");
  units.interFull = unit("inter_full");
  units.native = unit("native");
  return units;
}

}  // namespace

void StartupController::SetFailureListener(std::function<void(const std::string&)> listener) {
  FailureListener() = std::move(listener);
}

void StartupController::Fail(const std::string& why) {
  engine::Log::Error("start-up failed: {}", why);
  if (FailureListener()) FailureListener()(why);
}

void StartupController::Start() {
  SdkManager::Init();
  engine::Ref<StartupController> self(this);
  ApiManager::Login([self](std::shared_ptr<LoginBean> login) {
    if (self) self->OnLogin(login != nullptr);
  });
}

void StartupController::OnLogin(bool ok) {
  if (!ok) {
    Fail("the game server refused the login");
    return;
  }
  engine::Ref<StartupController> self(this);
  ApiManager::GetConfigs([self](std::shared_ptr<ConfigBean> config) {
    if (self) self->OnConfig(config != nullptr);
  });
}

void StartupController::OnConfig(bool ok) {
  if (!ok) {
    Fail("the game server sent no configuration");
    return;
  }
  AdvertisingManager::Instance()->LoadAdUnits(AdUnitsOf(LocalPlayer::configBean()));
  engine::SceneManager::LoadSceneAsync(GameScene::kName);
}

void SplashScene::Build() {
  engine::GameObject* go = engine::GameObject::Create("Splash");
  go->AddComponent<StartupController>();
}
