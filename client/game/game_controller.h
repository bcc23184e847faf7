// GameController: the hub of the game scene, one level long.
//
// When the scene is created it makes sure the catalogue exists, generates this level from
// the server's level record and lays the road; it then is the one place through which the
// scene's parts reach each other (camera, swipe trail, gain hints, HUD, panels), so none of
// them keeps references to the others. It also streams the speed lines past the camera
// while it travels, lends out the weapon models that animate each cut, and sums the level's
// money and chips for the level-complete panel.
//
// Every operation but Instance is static and does nothing when no controller is alive, so
// objects that outlive the scene by a frame (a piece's timer, a weapon's recovery) are safe.
#pragma once

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "client/config/level_config.h"
#include "client/config/reward_config.h"
#include "client/ui/object_pool.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/mesh/material.h"

class CameraController;
class LinePainter;
class GainHint;
class Topbar;
class UIManager;
class WeaponController;

class GameController : public engine::Behaviour<GameController> {
 public:
  static constexpr int kWeaponPoolSize = 4;
  static constexpr int kSpeedLinePoolSize = 24;
  // Weapons stay out this long after their swing so the blade's trail can fade.
  static constexpr float kWeaponRecoverDelay = 1.1f;
  static constexpr float kSpeedLineLife = 3.0f;
  // The game scene's build index; a new level is a fresh load of it.
  static constexpr int kGameSceneIndex = 1;

  GameController() = default;
  GameController(const GameController& other);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static GameController* Instance();

  static const LevelConfig* GetLevelConfig();
  static LinePainter* GetLinePainter();
  static GainHint* GetGainHint();
  static Topbar* GetTopbar();
  static UIManager* GetUIManager();
  static CameraController* GetCameraController();
  static engine::MaterialRef GetMaterial();
  static engine::GameObject* FlyerTriggerModel();
  // The main camera's world position with 0.1 added to its depth: the plane just in front
  // of the lens from which reach and passing are measured.
  static glm::vec3 GetMainCameraPosition();
  static void CameraStopMove();
  static void CameraStartMove();
  static void CameraSlowly();
  static void CameraQuickly();
  static void StartGame();
  static bool IsGameStarted();
  static void PauseBecauseAd(bool pause);
  static bool IsPauseBecauseAd();
  static engine::GameObject* GetWeapon();
  static void RecoveryWeapon(engine::GameObject* weapon);
  static void AddReward(const RewardConfig& reward);
  static void ShowCompleted();
  // Whether this level's end has been shown (the finish line was reached).
  static bool IsCompletedShown();
  static void RunSlots();
  static void NewGame();

  // Editor references, set by the scene that builds the controller.
  engine::Ref<engine::GameObject> flyerTriggerModel;
  engine::Ref<engine::GameObject> weaponModel;
  engine::Ref<CameraController> cameraController;
  engine::Ref<LinePainter> linePainter;
  engine::Ref<GainHint> gainHint;
  engine::Ref<Topbar> topbar;
  engine::Ref<UIManager> uiManager;
  engine::Ref<engine::GameObject> speedLineModel;
  engine::MaterialRef material;

  bool gameStarted = false;
  bool pauseBecauseAd = false;
  bool completedShown = false;
  std::shared_ptr<ObjectPool<engine::Ref<engine::GameObject>>> speedLinePool;
  std::shared_ptr<ObjectPool<engine::Ref<engine::GameObject>>> weaponPool;
  std::vector<engine::Ref<engine::GameObject>> speedLineList;
  LevelConfigPtr levelConfig;
  RewardConfig money;
  RewardConfig chips;

 private:
  void BuildPools();
  void BuildRoad();
  void BuildSection(int index, const SubsectionConfigPtr& config);
  void UpdateSpeedLines();
  void ReturnSpeedLine(const engine::Ref<engine::GameObject>& line);
  void ReturnAllSpeedLines();

  std::vector<engine::TaskHandle> speedLineReturns_;
};
