// GameScene: the objects of one level and their editor references.
#include "client/app/game_scene.h"

#include "client/activities/activity_layouts.h"
#include "client/activities/invite_layouts.h"
#include "client/activities/rank_chat_layouts.h"
#include "client/config/config_manager.h"
#include "client/config/sprite_manager.h"
#include "client/player/player.h"
#include "client/game/auto_cut.h"
#include "client/game/camera_controller.h"
#include "client/game/life_ad.h"
#include "client/game/lobby_life_ad.h"
#include "client/game/game_controller.h"
#include "client/game/line_painter.h"
#include "client/game/model_factory.h"
#include "client/game/tap_to_play.h"
#include "client/rewards/cash_pro.h"
#include "client/rewards/collections_setting_layouts.h"
#include "client/rewards/new_user_layouts.h"
#include "client/rewards/reward_layouts.h"
#include "client/rewards/sign_in_panel.h"
#include "client/rewards/slots_layouts.h"
#include "client/rewards/wheel.h"
#include "client/ui/client_layouts.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/ui/ui_layout.h"
#include "client/ui/audio_manager.h"
#include "client/ui/gain_hint.h"
#include "client/game/topbar.h"
#include "client/ui/ui_manager.h"
#include "client/ui/layout_panels.h"
#include "engine/core/camera.h"
#include "engine/core/game_object.h"
#include "engine/mesh/material.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/mesh_shapes.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

engine::GameObject* UIObject(const char* name, engine::GameObject* parent) {
  engine::GameObject* go = engine::GameObject::Create(name, parent);
  go->AddComponent<engine::RectTransform>();
  return go;
}

engine::GameObject* BuildCameraRig() {
  engine::GameObject* rig = engine::GameObject::Create("CameraRig");
  rig->transform()->SetPosition(glm::vec3(0.0f, GameScene::kCameraHeight, 0.0f));
  auto* controller = rig->AddComponent<CameraController>();
  // The rig's collider is what flyer gates and the finish line react to.
  rig->SetTag("Role");
  auto* box = rig->AddComponent<engine::BoxCollider>();
  box->SetSize(glm::vec3(0.2f));
  box->SetIsTrigger(true);
  auto* body = rig->AddComponent<engine::Rigidbody>();
  body->SetIsKinematic(true);
  body->SetUseGravity(false);

  engine::GameObject* eye = engine::GameObject::Create("Main Camera", rig);
  eye->SetTag("MainCamera");
  auto* camera = eye->AddComponent<engine::Camera>();
  camera->SetFieldOfView(GameScene::kCameraFieldOfView);
  camera->SetNearClipPlane(0.05f);
  camera->SetFarClipPlane(200.0f);
  (void)controller;
  return rig;
}

void BuildAdPanels(engine::GameObject* canvas, UIManager* ui) {
  const LayoutPanel panels[] = {
      {"LifeAd", "lifeAd"},
      {"AutoCut", "autoCutPanel"},
  };
  AddLayoutPanels(canvas->transform(), ui, panels);

  // The HUD's quick refill has no face: it only asks for the video.
  engine::GameObject* lobby = UIObject("LobbyLifeAd", canvas);
  auto* quick = lobby->AddComponent<LobbyLifeAd>();
  quick->noStack = true;
  lobby->SetActive(false);
  ui->SetPanel("lobbyLifeAd", quick);
}

// The level-end and red packet panels, the wheel, both sign-ins and the sign-in box, the
// withdrawal with its history and its ways to earn, the final target, the piggy bank with its
// lottery and the offline red packet, the collections and the settings, from their layouts.
void BuildRewardPanels(engine::GameObject* canvas, UIManager* ui) {
  const LayoutPanel panels[] = {
      {"CompletedPanel", "completedPanel"},
      {"RedPacketPanel", "redPacketPanel"},
      {"RedPacketReward", "redPacketRewardPanel"},
      {"LifeRedPacketPanel", "lifeRedPacketRewardPanel"},
      {"CommonReward", "commonReward"},
      {"Wheel", "spinPanel"},
      {"SignInPanel", "signPanel"},
      {"CashPro", "cashPro"},
      {"CashRecord", "cashRecordPanel"},
      {"WXCashPanel", "wxCashPanel"},
      {"SignPanel", "customSignPanel"},
      {"FinalTarget", "finalTarget"},
      {"PiggyReward", "piggyReward"},
      {"Piggy", "piggy"},
      {"LuckyBag", "luckyBag"},
      {"SignInBoxPanel", "signInBox"},
      {"RedeemPanel", "redeemPanel"},
      {"CollectionsPanel", "collectionPanel"},
      {"SettingPanel", "settingPanel"},
      {"NewUser", "newUser"},
      {"GuidePanel", "guidePanel"},
  };
  AddLayoutPanels(canvas->transform(), ui, panels);
}

// The HUD, from its layout.
Topbar* BuildHud(engine::GameObject* canvas) {
  // Built in place under the canvas, so its top-anchored parts hang from the screen's edge.
  engine::GameObject* go = engine::UILayout::BuildFromFile(engine::UILayout::AssetsFolder() + "/ui/Topbar.json",
                                                           canvas->transform());
  Topbar* topbar = go ? go->GetComponent<Topbar>() : nullptr;
  if (topbar == nullptr) engine::Log::Error("ui: the Topbar layout did not build the HUD");
  return topbar;
}

}  // namespace

void GameScene::Build() {
  engine::GameObject* rig = BuildCameraRig();

  // Meadow under the road sections, out to the horizon; it only catches the eye.
  engine::GameObject* ground = engine::GameObject::Create("Ground");
  ground->transform()->SetPosition(glm::vec3(0.0f, 0.25f, 400.0f));
  ground->AddComponent<engine::MeshFilter>()->SetSharedMesh(
      std::make_shared<engine::Mesh>(engine::MeshShapes::Box(glm::vec3(600.0f, 0.02f, 1200.0f))));
  ground->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
      engine::MakeMaterial("Ground", glm::vec4(0.50f, 0.78f, 0.42f, 1.0f)));

  engine::GameObject* trail = engine::GameObject::Create("LinePainter");
  auto* painter = trail->AddComponent<LinePainter>();
  painter->uiCamera = engine::Camera::main();

  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();
  // Laid out for a 1080-wide phone; other widths scale the whole canvas.
  canvas->AddComponent<engine::CanvasScaler>()->referenceResolution = glm::vec2(1080.0f, 1920.0f);
  auto* ui = canvas->AddComponent<UIManager>();
  engine::GameObject* audio = engine::GameObject::Create("AudioManager");
  audio->AddComponent<AudioManager>()->LoadDefaultClips();

  RewardLayouts::RegisterComponents();
  CollectionsSettingLayouts::RegisterComponents();
  NewUserLayouts::RegisterComponents();
  if (!engine::Resources::IsRegistered("Topbar")) ClientLayouts::RegisterAll();
  Topbar* topbar = BuildHud(canvas);
  // The HUD's sprites and the collection icons resolve through the scene's sprite manager.
  SpriteManager::SetInstance(SpriteManager::Load(ConfigManager::DefaultAssetsFolder() / "catalogue"));
  Player::RewardHandlers handlers;
  handlers.showCollectionGain = [](int32_t type, int32_t amount) {
    if (Topbar* hud = GameController::GetTopbar()) hud->ShowCollectionsGain(type, amount);
  };
  // The slot machine's prizes count toward the level's totals.
  handlers.handleReward = [](const RewardConfig& reward) { GameController::AddReward(reward); };
  Player::SetRewardHandlers(std::move(handlers));
  // The reward panels reach the HUD's sign-in dot and its score and bubble entries here.
  SignInPanel::refreshSignIn = [] {
    if (Topbar* hud = GameController::GetTopbar()) hud->RefreshSignIn();
  };
  CashPro::onScoreClicked = [] {
    if (Topbar* hud = GameController::GetTopbar()) hud->OnScoreClicked();
  };
  CashPro::onBubbleClick = [] {
    if (Topbar* hud = GameController::GetTopbar()) hud->OnBubbleClick();
  };

  engine::GameObject* prompt = UIObject("TapToPlay", canvas);
  auto* tap = prompt->AddComponent<TapToPlay>();
  tap->text = prompt->AddComponent<engine::Text>();
  // Taps go to the blank space around the prompt, not to its words.
  tap->text->SetRaycastTarget(false);
  tap->text->SetText("<b>点击开始</b>");
  // Big and low on the screen, where the thumb rests, outlined so it reads over any road.
  auto* promptRect = prompt->GetComponent<engine::RectTransform>();
  promptRect->SetAnchors(glm::vec2(0.0f, 0.18f), glm::vec2(1.0f, 0.18f));
  promptRect->SetSizeDelta(glm::vec2(0.0f, 240.0f));
  tap->text->SetFontSize(96);
  tap->text->SetAlignment(engine::TextAnchor::MiddleCenter);
  auto* promptOutline = prompt->AddComponent<engine::Outline>();
  promptOutline->SetEffectColor(glm::vec4(0.55f, 0.12f, 0.05f, 0.9f));
  promptOutline->SetEffectDistance(glm::vec2(3.0f, -3.0f));
  engine::GameObject* heart = UIObject("HeartBroken", canvas);
  heart->SetActive(false);
  tap->heartBroken = heart;

  // The gain texts have a layer of their own over the whole screen, placed before the panels,
  // so texts still rising when a panel opens stay beneath it.
  engine::GameObject* hintLayer = UIObject("GainHints", canvas);
  auto* hintRect = hintLayer->GetComponent<engine::RectTransform>();
  hintRect->SetAnchors(glm::vec2(0.0f), glm::vec2(1.0f));
  hintRect->SetSizeDelta(glm::vec2(0.0f));
  auto* hints = hintLayer->AddComponent<GainHint>();

  // Panels draw over the HUD, the prompt and the gain texts.
  BuildAdPanels(canvas, ui);
  BuildRewardPanels(canvas, ui);
  Com::Invite::InviteLayouts::Build(canvas, ui);
  RankChatLayouts::Build(canvas, ui);
  SlotsLayouts::AddPanels(canvas, ui);
  ActivityLayouts::BuildPanels(canvas, ui);

  engine::GameObject* hub = engine::GameObject::Create("GameController");
  // Added inactive so every reference is in place before its Awake generates the level.
  hub->SetActive(false);
  auto* game = hub->AddComponent<GameController>();
  game->flyerTriggerModel = ModelFactory::FlyerTriggerTemplate();
  game->weaponModel = ModelFactory::WeaponTemplate();
  game->speedLineModel = ModelFactory::SpeedLineTemplate();
  game->cameraController = rig->GetComponent<CameraController>();
  game->linePainter = painter;
  game->gainHint = hints;
  game->topbar = topbar;
  game->uiManager = ui;
  game->material = engine::MakeMaterial("CrossSection", glm::vec4(1.0f, 0.93f, 0.75f, 1.0f));
  hub->SetActive(true);
}
