// SplashScene: the headless start-up flow into the game scene.
#include "client/app/splash_scene.h"

#include "client/app/game_scene.h"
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
}  // namespace

void StartupController::SetFailureListener(std::function<void(const std::string&)> listener) {
  FailureListener() = std::move(listener);
}

void StartupController::Fail(const std::string& why) {
  engine::Log::Error("start-up failed: {}", why);
  if (FailureListener()) FailureListener()(why);
}

void StartupController::Start() {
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
  engine::SceneManager::LoadSceneAsync(GameScene::kName);
}

void SplashScene::Build() {
  engine::GameObject* go = engine::GameObject::Create("Splash");
  go->AddComponent<StartupController>();
}
