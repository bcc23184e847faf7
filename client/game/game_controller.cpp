// GameController: scene set-up, shared services and speed lines of the game scene.
#include "client/game/game_controller.h"

#include "client/config/config_manager.h"
#include "client/config/random_config.h"
#include "client/game/camera_controller.h"
#include "client/game/line_painter.h"
#include "client/game/model_factory.h"
#include "client/game/subsection_controller.h"
#include "client/game/weapon_controller.h"
#include "client/net/networking.h"
#include "client/player/local_player.h"
#include "client/game/topbar.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_utils.h"
#include "engine/core/camera.h"
#include "engine/core/log.h"
#include "engine/core/random_tool.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"
#include "engine/core/object_ops.h"
#include "engine/render/line_renderer.h"
#include "engine/tween/tweens.h"

namespace {

// The controller of the current scene, behind the static functions below. It is null when there is
// none, and they then return null or false or do nothing.
GameController* gInstance = nullptr;

// Depth of each road section: the road models are authored 10 units long.
constexpr float kSectionDepth = 10.0f;
// Extra depth added to the camera position when measuring what is ahead of it.
constexpr float kLensDepth = 0.1f;
// Speed lines appear ahead of the camera and stream past it.
constexpr float kSpeedLineAhead = 4.0f;

}  // namespace

// Copies the scene references and leaves out the pools, the speed line lists, the timers and the
// earnings. A clone therefore cannot cancel the original's timers or hand its lines back.
GameController::GameController(const GameController& other)
    : engine::Behaviour<GameController>(other),
      flyerTriggerModel(other.flyerTriggerModel),
      weaponModel(other.weaponModel),
      cameraController(other.cameraController),
      linePainter(other.linePainter),
      gainHint(other.gainHint),
      topbar(other.topbar),
      uiManager(other.uiManager),
      speedLineModel(other.speedLineModel),
      material(other.material) {}

GameController* GameController::Instance() { return gInstance; }

void GameController::Awake() {
  // The catalogue's template is the designer data on disk; it is read once per run.
  ConfigManager::EnsureInstance();
  // A newer controller replaces the older one. The old one's OnDestroy then finds that gInstance
  // is not itself and leaves the new pointer alone.
  if (gInstance != nullptr && gInstance != this) engine::Destroy(gInstance->gameObject());
  gInstance = this;
  money = RewardConfig(RewardType::Money, 0.0f);
  chips = RewardConfig(RewardType::Chips, 0.0f);
  // Generated here so that the level exists before Start lays the road. The result can be null,
  // which BuildRoad handles.
  levelConfig = ConfigManager::RandomConfig().GenerateLevelConfig(LocalPlayer::GameInfo());
}

void GameController::OnDestroy() {
  // Pending returns belong to this controller's lines and pool, so they are cancelled with it.
  for (engine::TaskHandle h : speedLineReturns_) engine::Scheduler::Current().Cancel(h);
  speedLineReturns_.clear();
  if (gInstance == this) gInstance = nullptr;
}

void GameController::Start() {
  // The panel manager sits below the game module, so closing the slot machine reaches the
  // camera through this hook.
  if (UIManager* ui = uiManager.Get()) ui->onHideSlots = &GameController::CameraStartMove;
  BuildPools();
  BuildRoad();
}

void GameController::BuildPools() {
  // The factories capture a Ref to the template instead of this, so they do not depend on the
  // controller's lifetime. A missing template yields empty references, which is why users of the
  // pool check what they get.
  engine::Ref<engine::GameObject> weaponTemplate = weaponModel;
  weaponPool = std::make_shared<ObjectPool<engine::Ref<engine::GameObject>>>(
      [weaponTemplate]() -> engine::Ref<engine::GameObject> {
        if (!weaponTemplate) return {};
        engine::GameObject* weapon = engine::Instantiate(weaponTemplate.Get());
        if (engine::Transform* model = weapon->transform()->Find("model")) {
          // A new weapon starts with its model hidden.
          model->gameObject()->SetActive(false);
        }
        return weapon;
      },
      [](engine::Ref<engine::GameObject> weapon) {
        if (weapon) engine::Destroy(weapon.Get());
      },
      kWeaponPoolSize);
  engine::Ref<engine::GameObject> lineTemplate = speedLineModel;
  speedLinePool = std::make_shared<ObjectPool<engine::Ref<engine::GameObject>>>(
      [lineTemplate]() -> engine::Ref<engine::GameObject> {
        if (!lineTemplate) return {};
        return engine::Instantiate(lineTemplate.Get());
      },
      [](engine::Ref<engine::GameObject> line) {
        if (line) engine::Destroy(line.Get());
      },
      kSpeedLinePoolSize);
}

void GameController::BuildRoad() {
  if (!levelConfig) {
    // The record had no flyer orders: there is no level to lay, and the scene shows only
    // the start prompt and the HUD.
    engine::Log::Warning("no level generated for this scene");
    return;
  }
  // Ready-made section configs take precedence; the list of ids below is looked up in the
  // catalogue only when there are none.
  if (!levelConfig->subsectionConfigs.empty()) {
    for (size_t i = 0; i < levelConfig->subsectionConfigs.size(); ++i) {
      BuildSection(static_cast<int>(i), levelConfig->subsectionConfigs[i]);
    }
    return;
  }
  for (size_t i = 0; i < levelConfig->subsections.size(); ++i) {
    SubsectionConfigPtr config = ConfigManager::GetSubsectionConfig(levelConfig->subsections[i]);
    if (!config) {
      engine::Log::Error("road section {} is not in the catalogue", levelConfig->subsections[i]);
      // The index still advances, so an unknown section leaves a gap of 10 units and the later
      // sections keep their places.
      continue;
    }
    BuildSection(static_cast<int>(i), config);
  }
}

void GameController::BuildSection(int index, const SubsectionConfigPtr& config) {
  if (!config) return;
  const RoadModelConfig* road = ConfigManager::GetRoadModelConfig(config->roadId);
  engine::GameObject* prefab = road != nullptr ? ModelFactory::Load(road->model, road->modelPath) : nullptr;
  if (prefab == nullptr) {
    engine::Log::Error("road model {} is not in the catalogue", config->roadId);
    return;
  }
  engine::GameObject* section = engine::Instantiate(prefab);
  if (section == nullptr) return;
  // Sections are laid end to end along z from the origin: index 3 starts at 30.
  section->transform()->SetPosition(glm::vec3(0.0f, 0.0f, kSectionDepth * static_cast<float>(index)));
  section->AddComponent<SubsectionController>()->config = config;
}

void GameController::Update() { UpdateSpeedLines(); }

void GameController::UpdateSpeedLines() {
  CameraController* camera = cameraController.Get();
  // A time scale of zero also stops the scaled timers that return the lines, so the lines are
  // taken back here instead of hanging in view.
  if (camera == nullptr || !camera->IsMoving() || engine::Time::timeScale() <= 0.0f) {
    ReturnAllSpeedLines();
    return;
  }
  // While the rig is held slow no new lines appear, but those in flight run out their time.
  if (camera->IsSlowly()) return;
  // Rolled per frame, so roughly 36 frames in 100 add a line and the density follows the frame
  // rate.
  if (RandomTool::Get(0, 100) > 35) return;
  if (!speedLinePool) return;
  engine::Ref<engine::GameObject> line = speedLinePool->Offer();
  if (!line) return;
  line->SetActive(true);
  if (auto* trail = line->GetComponent<engine::TrailRenderer>()) {
    trail->Clear();
    trail->SetEnabled(true);
  }
  speedLineList.push_back(line);

  const int a = RandomTool::Get(0, 30);
  const int b = RandomTool::Get(0, 20);
  const int c = RandomTool::Get(15, 120);
  // Keeps a gap around the centre: x lies between 0.10 and 0.40, and b picks the side about half
  // the time. With a = 20 the line is at 0.30 or -0.30.
  float x = (a + 10) / 100.0f;
  if (b >= 10) x = -x;
  const float y = c / 100.0f;
  const float z = camera->transform()->position().z + kSpeedLineAhead;
  line->transform()->SetPosition(glm::vec3(x, y, z));

  engine::Ref<GameController> self(this);
  speedLineReturns_.push_back(engine::Scheduler::Current().Delay(
      kSpeedLineLife, engine::TimeKind::Scaled,
      [self, line]() {
        // Either object can be gone by the time the delay ends.
        if (!self || !line) return;
        self->ReturnSpeedLine(line);
        // Taken off the list once returned, so ReturnAllSpeedLines cannot put the same line in the
        // pool twice. References to destroyed lines are dropped as well.
        std::erase_if(self->speedLineList, [&line](const auto& l) { return l == line || !l; });
      },
      this));
  // Finished handles pile up otherwise; drop the ones that already ran.
  std::erase_if(speedLineReturns_, [](engine::TaskHandle h) { return !engine::Scheduler::Current().IsRunning(h); });
}

// Shared by the timer and by ReturnAllSpeedLines. It does not touch speedLineList, so it can be
// called while looping over that list; the caller removes the entry.
void GameController::ReturnSpeedLine(const engine::Ref<engine::GameObject>& line) {
  if (!line) return;
  if (auto* trail = line->GetComponent<engine::TrailRenderer>()) {
    trail->Clear();
    trail->SetEnabled(false);
  }
  line->SetActive(false);
  if (speedLinePool) speedLinePool->Into(line);
}

void GameController::ReturnAllSpeedLines() {
  // Cancelled before the lines go back, because a timer left running would return its line a
  // second time, possibly while it is in use again.
  for (engine::TaskHandle h : speedLineReturns_) engine::Scheduler::Current().Cancel(h);
  speedLineReturns_.clear();
  for (const auto& line : speedLineList) ReturnSpeedLine(line);
  speedLineList.clear();
}

const LevelConfig* GameController::GetLevelConfig() {
  return gInstance != nullptr ? gInstance->levelConfig.get() : nullptr;
}
LinePainter* GameController::GetLinePainter() { return gInstance ? gInstance->linePainter.Get() : nullptr; }
GainHint* GameController::GetGainHint() { return gInstance ? gInstance->gainHint.Get() : nullptr; }
Topbar* GameController::GetTopbar() { return gInstance ? gInstance->topbar.Get() : nullptr; }
UIManager* GameController::GetUIManager() { return gInstance ? gInstance->uiManager.Get() : nullptr; }
CameraController* GameController::GetCameraController() {
  return gInstance ? gInstance->cameraController.Get() : nullptr;
}
engine::MaterialRef GameController::GetMaterial() { return gInstance ? gInstance->material : nullptr; }
engine::GameObject* GameController::FlyerTriggerModel() {
  return gInstance ? gInstance->flyerTriggerModel.Get() : nullptr;
}

// Distances to flyers and fixities are measured from this point, slightly ahead of the lens. With
// the camera at z 20 the answer is 20.1, so an object at 20.05 already counts as passed. Without a
// main camera the result is the origin plus that depth.
glm::vec3 GameController::GetMainCameraPosition() {
  engine::Camera* camera = engine::Camera::main();
  glm::vec3 p = camera != nullptr ? camera->transform()->position() : glm::vec3(0.0f);
  p.z += kLensDepth;
  return p;
}

// This and the three calls below do nothing without a rig, so flyers and fixities can call them
// from OnDestroy while the scene is being torn down.
void GameController::CameraStopMove() {
  if (CameraController* c = GetCameraController()) c->StopMoving();
}
void GameController::CameraStartMove() {
  if (CameraController* c = GetCameraController()) c->StartMoving();
}
void GameController::CameraSlowly() {
  if (CameraController* c = GetCameraController()) c->Slowly();
}
void GameController::CameraQuickly() {
  if (CameraController* c = GetCameraController()) c->Quickly();
}

void GameController::StartGame() {
  if (gInstance == nullptr) return;
  gInstance->gameStarted = true;
  CameraStartMove();
  if (Topbar* hud = GetTopbar()) hud->StartGame();
}

bool GameController::IsGameStarted() { return gInstance != nullptr && gInstance->gameStarted; }
void GameController::PauseBecauseAd(bool pause) {
  if (gInstance != nullptr) gInstance->pauseBecauseAd = pause;
}
bool GameController::IsPauseBecauseAd() { return gInstance != nullptr && gInstance->pauseBecauseAd; }

// Can return null, either without a controller or when the pool hands out an empty reference. The
// weapon goes back through RecoveryWeapon.
engine::GameObject* GameController::GetWeapon() {
  if (gInstance == nullptr || !gInstance->weaponPool) return nullptr;
  return gInstance->weaponPool->Offer().Get();
}

void GameController::RecoveryWeapon(engine::GameObject* weapon) {
  if (weapon == nullptr) return;
  engine::Ref<engine::GameObject> ref(weapon);
  // The weapon may be destroyed during the delay, so the callback holds a Ref and tests it. The
  // controller is looked up again for the same reason.
  UIUtils::DelayAction(kWeaponRecoverDelay, [ref]() {
    if (!ref) return;
    // The trail is cleared before the weapon returns to the pool, so its next use does not begin
    // with the old streak.
    if (auto* controller = ref->GetComponent<WeaponController>()) controller->ClearAndDisableTrail();
    if (gInstance == nullptr || !gInstance->weaponPool) return;
    gInstance->weaponPool->Into(ref);
  });
}

// Adds to the running totals that ShowCompleted passes to the UI. A reward of another type changes
// nothing.
void GameController::AddReward(const RewardConfig& reward) {
  if (gInstance == nullptr) return;
  if (reward.rewardType == static_cast<int32_t>(RewardType::Money)) {
    gInstance->money.rewardAmount += reward.rewardAmount;
  } else if (reward.rewardType == static_cast<int32_t>(RewardType::Chips)) {
    gInstance->chips.rewardAmount += reward.rewardAmount;
  }
}

void GameController::ShowCompleted() {
  if (gInstance == nullptr) return;
  // Set before the UI lookup, so the level counts as completed even without a UI manager.
  gInstance->completedShown = true;
  if (UIManager* ui = GetUIManager()) ui->ShowCompleted(gInstance->money, gInstance->chips);
}

bool GameController::IsCompletedShown() { return gInstance != nullptr && gInstance->completedShown; }

void GameController::RunSlots() {
  // The rig is halted at once; closing the panel starts it again through the onHideSlots hook set
  // in Start.
  CameraStopMove();
  UIUtils::DelayAction(0.0f, []() {
    if (UIManager* ui = GetUIManager()) ui->ShowSlots();
  });
}

void GameController::NewGame() {
  // Tweens and requests are stopped before the load, so they do not call back into objects that
  // the scene change removes.
  engine::Tweens::KillAll();
  Networking::CancelAllRequest();
  engine::SceneManager::LoadScene(kGameSceneIndex);
}
