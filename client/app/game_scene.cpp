// GameScene: the objects of one level and their editor references.
#include "client/app/game_scene.h"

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
#include "client/rewards/reward_layouts.h"
#include "client/ui/client_layouts.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "client/ui/audio_manager.h"
#include "client/ui/gain_hint.h"
#include "client/game/topbar.h"
#include "client/ui/ui_manager.h"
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

engine::GameObject* Label(const char* name, engine::GameObject* parent, const char* words, int size) {
  engine::GameObject* go = UIObject(name, parent);
  auto* rect = go->GetComponent<engine::RectTransform>();
  rect->SetAnchors(glm::vec2(0), glm::vec2(1));
  rect->SetSizeDelta(glm::vec2(0));
  auto* text = go->AddComponent<engine::Text>();
  text->SetText(words);
  text->SetFontSize(size);
  text->SetAlignment(engine::TextAnchor::MiddleCenter);
  text->SetRaycastTarget(false);
  return go;
}

engine::Button* ButtonObject(const char* name, engine::GameObject* parent, glm::vec2 pos, glm::vec2 size,
                             const char* sprite, const char* words) {
  engine::GameObject* go = UIObject(name, parent);
  auto* rect = go->GetComponent<engine::RectTransform>();
  rect->SetAnchoredPosition(pos);
  rect->SetSizeDelta(size);
  go->AddComponent<engine::Image>()->SetSprite(std::string(sprite));
  auto* button = go->AddComponent<engine::Button>();
  if (words != nullptr) Label("Text", go, words, 44);
  return button;
}

// A full-screen panel, inactive, with a dimmed backdrop and its animated "Content" box.
engine::GameObject* PanelObject(const char* name, engine::GameObject* canvas, engine::RectTransform** content) {
  engine::GameObject* go = UIObject(name, canvas);
  auto* rect = go->GetComponent<engine::RectTransform>();
  rect->SetAnchors(glm::vec2(0), glm::vec2(1));
  rect->SetSizeDelta(glm::vec2(0));
  go->AddComponent<engine::Image>()->SetColor(glm::vec4(0, 0, 0, 0.6f));
  engine::GameObject* box = UIObject("Content", go);
  *content = box->GetComponent<engine::RectTransform>();
  (*content)->SetSizeDelta(glm::vec2(820, 760));
  box->AddComponent<engine::Image>()->SetSprite(std::string("panel_bg"));
  go->SetActive(false);
  return go;
}

void BuildAdPanels(engine::GameObject* canvas, UIManager* ui) {
  engine::RectTransform* content = nullptr;
  engine::GameObject* life = PanelObject("LifeAd", canvas, &content);
  auto* lifeAd = life->AddComponent<LifeAd>();
  lifeAd->aniRect = content;
  Label("Title", content->gameObject(), "体力不足", 56)->GetComponent<engine::RectTransform>()->SetAnchoredPosition({0, 260});
  lifeAd->btn = ButtonObject("Watch", content->gameObject(), {0, -200}, {480, 130}, "button_red", "看视频领体力");
  lifeAd->closeButton = ButtonObject("Close", content->gameObject(), {360, 330}, {80, 80}, "back_arrow", nullptr);
  ui->SetPanel("lifeAd", lifeAd);

  engine::GameObject* autoCut = PanelObject("AutoCut", canvas, &content);
  auto* panel = autoCut->AddComponent<AutoCut>();
  panel->aniRect = content;
  Label("Title", content->gameObject(), "自动切除", 56)->GetComponent<engine::RectTransform>()->SetAnchoredPosition({0, 260});
  engine::Button* open = ButtonObject("Open", content->gameObject(), {0, -200}, {480, 130}, "button_gold", nullptr);
  panel->openButton = open;
  panel->button = open->transform();
  engine::GameObject* words = Label("Text", open->gameObject(), "开启自动切除", 44);
  panel->text = words->GetComponent<engine::RectTransform>();
  engine::GameObject* icon = UIObject("VideoIcon", open->gameObject());
  icon->GetComponent<engine::RectTransform>()->SetAnchoredPosition({-170, 0});
  icon->GetComponent<engine::RectTransform>()->SetSizeDelta({70, 70});
  icon->AddComponent<engine::Image>()->SetSprite(std::string("dot_red"));
  panel->icon = icon;
  panel->closeButton = ButtonObject("Close", content->gameObject(), {360, 330}, {80, 80}, "back_arrow", nullptr);
  engine::GameObject* guide = UIObject("Guide", content->gameObject());
  guide->GetComponent<engine::RectTransform>()->SetAnchoredPosition({0, -200});
  engine::GameObject* hand = UIObject("Hand", guide);
  hand->GetComponent<engine::RectTransform>()->SetAnchoredPosition({120, -60});
  hand->GetComponent<engine::RectTransform>()->SetSizeDelta({110, 110});
  auto* handImage = hand->AddComponent<engine::Image>();
  handImage->SetSprite(std::string("hand"));
  handImage->SetRaycastTarget(false);
  guide->SetActive(false);
  panel->guide = guide;
  panel->hand = hand->transform();
  ui->SetPanel("autoCutPanel", panel);

  // The HUD's quick refill has no face: it only asks for the video.
  engine::GameObject* lobby = UIObject("LobbyLifeAd", canvas);
  auto* quick = lobby->AddComponent<LobbyLifeAd>();
  quick->noStack = true;
  lobby->SetActive(false);
  ui->SetPanel("lobbyLifeAd", quick);
}

// The level-end and red packet panels, from their layouts.
void BuildRewardPanels(engine::GameObject* canvas, UIManager* ui) {
  RewardLayouts::RegisterComponents();
  if (!engine::Resources::IsRegistered("CompletedPanel")) ClientLayouts::RegisterAll();
  const std::pair<const char*, const char*> panels[] = {
      {"CompletedPanel", "completedPanel"},
      {"RedPacketPanel", "redPacketPanel"},
      {"RedPacketReward", "redPacketRewardPanel"},
      {"LifeRedPacketPanel", "lifeRedPacketRewardPanel"},
      {"CommonReward", "commonReward"},
  };
  for (const auto& [layout, field] : panels) {
    engine::GameObject* go = engine::Resources::Instantiate(layout, canvas->transform());
    UIBase* panel = go ? go->GetComponent<UIBase>() : nullptr;
    if (panel == nullptr) {
      engine::Log::Error("ui: the {} layout did not build its panel", layout);
      continue;
    }
    ui->SetPanel(field, panel);
  }
}

// A HUD element hanging from the top edge of the screen.
engine::GameObject* TopObject(const char* name, engine::GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                              glm::vec2 size) {
  engine::GameObject* go = UIObject(name, parent);
  auto* rect = go->GetComponent<engine::RectTransform>();
  rect->SetAnchors(anchor, anchor);
  rect->SetAnchoredPosition(pos);
  rect->SetSizeDelta(size);
  return go;
}

engine::Text* HudText(const char* name, engine::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                      int fontSize) {
  auto* text = TopObject(name, parent, anchor, pos, size)->AddComponent<engine::Text>();
  text->SetFontSize(fontSize);
  text->SetAlignment(engine::TextAnchor::MiddleCenter);
  // The HUD is read, not touched: swipes pass through its words.
  text->SetRaycastTarget(false);
  return text;
}

engine::Image* HudImage(const char* name, engine::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                        const char* sprite) {
  auto* image = TopObject(name, parent, anchor, pos, size)->AddComponent<engine::Image>();
  image->SetSprite(std::string(sprite));
  image->SetRaycastTarget(false);
  return image;
}

engine::Button* HudButton(const char* name, engine::GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                          glm::vec2 size, const char* sprite) {
  engine::Image* image = HudImage(name, parent, anchor, pos, size, sprite);
  image->SetRaycastTarget(true);
  return image->gameObject()->AddComponent<engine::Button>();
}

Topbar* BuildHud(engine::GameObject* canvas) {
  engine::GameObject* hud = UIObject("Topbar", canvas);
  auto* hudRect = hud->GetComponent<engine::RectTransform>();
  hudRect->SetAnchors(glm::vec2(0), glm::vec2(1));
  hudRect->SetSizeDelta(glm::vec2(0));
  auto* topbar = hud->AddComponent<Topbar>();
  topbar->noStack = true;
  const glm::vec2 topLeft(0.0f, 1.0f), top(0.5f, 1.0f), topRight(1.0f, 1.0f);

  engine::GameObject* hit = TopObject("Hit", hud, top, {0, -420}, {300, 120});
  topbar->hit = hit;
  topbar->hitText = HudText("HitText", hit, glm::vec2(0.5f), {0, 0}, {300, 120}, 96);

  topbar->level = HudText("Level", hud, top, {0, -90}, {360, 70}, 48);
  // Balance, with the template of its rising "+" tip and the cash-out tip.
  engine::GameObject* moneyGroup = TopObject("Money", hud, topLeft, {200, -90}, {340, 80});
  topbar->moneyCanvas = moneyGroup;
  HudImage("Icon", moneyGroup, glm::vec2(0, 0.5f), {40, 0}, {64, 64}, "money_icon");
  topbar->money = HudText("Text", moneyGroup, glm::vec2(0.5f), {30, 0}, {260, 70}, 44);
  engine::GameObject* tip = TopObject("MoneyTips", moneyGroup, glm::vec2(0.5f), {0, -80}, {200, 60});
  HudText("Text", tip, glm::vec2(0.5f), {0, 0}, {200, 60}, 36)->SetColor(glm::vec4(1.0f, 0.85f, 0.2f, 1));
  tip->SetActive(false);
  topbar->moneyTips = tip;
  engine::Text* cash = HudText("CashTips", moneyGroup, glm::vec2(0.5f), {0, -130}, {320, 56}, 32);
  cash->SetText("余额可提现啦");
  cash->gameObject()->SetActive(false);
  topbar->cashTips = cash->gameObject();
  topbar->redeem = TopObject("Redeem", hud, topLeft, {200, -170}, {0, 0});

  // Score, its bar and the score red packet button with its count and tip.
  topbar->chips = HudText("Chips", hud, topRight, {-230, -90}, {360, 60}, 36);
  HudImage("ScoreBack", hud, topRight, {-290, -150}, {Topbar::kBarMax, Topbar::kBarHeight}, "switch_bg");
  engine::Image* bar = HudImage("ScorePro", hud, topRight, {-557, -150}, {0, Topbar::kBarHeight}, "button_gold");
  bar->GetComponent<engine::RectTransform>()->SetPivot(glm::vec2(0, 0.5f));
  topbar->scorePro = bar;
  engine::Button* score = HudButton("Score", hud, topRight, {-70, -230}, {110, 110}, "red_packet");
  topbar->scoreParent = score;
  topbar->scoreCount = HudText("Count", score->gameObject(), glm::vec2(1.0f), {-10, -10}, {60, 50}, 32);
  engine::Text* scoreTip = HudText("Tip", score->gameObject(), glm::vec2(0.5f), {250, 0}, {300, 56}, 30);
  scoreTip->SetText("积分红包可领取");
  scoreTip->gameObject()->SetActive(false);
  topbar->scoreTip = scoreTip->gameObject();

  // Piggy bank tickets and keys.
  topbar->tickets = HudText("Tickets", hud, topLeft, {110, -170}, {180, 50}, 30);
  topbar->keys = HudText("Keys", hud, topLeft, {290, -170}, {140, 50}, 30);

  // Lives: count, countdown and the button that buys one with a video.
  engine::GameObject* lives = TopObject("Life", hud, top, {0, -170}, {360, 70});
  HudImage("Heart", lives, glm::vec2(0, 0.5f), {40, 0}, {60, 60}, "heart");
  topbar->life = HudText("Count", lives, glm::vec2(0, 0.5f), {110, 0}, {70, 60}, 40);
  topbar->lifeTime = HudText("Time", lives, glm::vec2(0.5f), {50, 0}, {200, 60}, 34);
  engine::Button* add = HudButton("Add", lives, glm::vec2(1, 0.5f), {-20, 0}, {60, 60}, "dot_red");
  topbar->lifeAdd = add->gameObject();
  topbar->lifeObj = lives;

  // The auto-cut switch on the left edge, its reminder beside it.
  engine::Button* cut = HudButton("AutoCut", hud, glm::vec2(0, 0.62f), {90, 0}, {160, 90}, "button_red");
  topbar->cutImage = cut->GetComponent<engine::Image>();
  topbar->cutText = HudText("Text", cut->gameObject(), glm::vec2(0.5f), {0, 0}, {160, 90}, 30);
  topbar->cutText->gameObject()->AddComponent<engine::Outline>();
  engine::Text* reminder = HudText("Guide", cut->gameObject(), glm::vec2(0.5f), {60, 30}, {220, 50}, 28);
  reminder->SetText("试试自动切除");
  reminder->gameObject()->SetActive(false);
  topbar->cutGuide = reminder->gameObject();

  // The bubble red packet, the small target and the collections on the right edge.
  engine::Button* bubble = HudButton("Bubble", hud, glm::vec2(1, 0.62f), {-90, 0}, {120, 120}, "money_icon");
  topbar->bubblePacket = bubble->GetComponent<engine::Image>();
  engine::Button* small = HudButton("OnlineSmall", hud, glm::vec2(1, 0.52f), {-90, 0}, {120, 120}, "icon_gift");
  topbar->onlineSmall = small->gameObject();
  engine::Text* smallTip = HudText("Tip", small->gameObject(), glm::vec2(0.5f), {0, 120}, {160, 50}, 28);
  smallTip->SetText("可领取");
  topbar->smallTip = smallTip->gameObject();
  engine::GameObject* gray = TopObject("Gray", small->gameObject(), glm::vec2(0.5f), {0, 0}, {120, 120});
  gray->AddComponent<engine::Image>()->SetColor(glm::vec4(0, 0, 0, 0.5f));
  gray->GetComponent<engine::Image>()->SetRaycastTarget(false);
  engine::Image* pro = HudImage("Pro", gray, glm::vec2(0.5f), {0, 0}, {120, 120}, "white");
  pro->SetType(engine::Image::Type::Filled);
  pro->SetColor(glm::vec4(1, 1, 1, 0.35f));
  topbar->smallGray = gray;
  topbar->smallTime = HudText("Time", small->gameObject(), glm::vec2(0.5f), {0, -80}, {160, 44}, 28);

  engine::GameObject* collections = TopObject("Collections", hud, glm::vec2(1, 0.42f), {-90, 0}, {120, 120});
  HudImage("Shine", collections, glm::vec2(0.5f), {0, 0}, {160, 160}, "spinner")->gameObject()->SetActive(false);
  engine::Image* dot = HudImage("Dot", collections, glm::vec2(1.0f), {-10, -10}, {44, 44}, "dot_red");
  HudText("Text", dot->gameObject(), glm::vec2(0.5f), {0, 0}, {44, 44}, 26);
  dot->gameObject()->SetActive(false);
  topbar->collections = collections;
  engine::GameObject* gain = TopObject("Gain", collections, glm::vec2(0.5f), {0, 0}, {160, 60});
  HudImage("Icon", gain, glm::vec2(0, 0.5f), {30, 0}, {56, 56}, "white");
  HudText("Text", gain, glm::vec2(0.5f), {30, 0}, {100, 56}, 32);
  gain->SetActive(false);
  topbar->gainModel = gain;

  // The first-level start hint: a hand over the start prompt.
  engine::Image* hand = HudImage("HandGuide", hud, glm::vec2(0.5f, 0.18f), {120, -60}, {110, 110}, "hand");
  hand->gameObject()->SetActive(false);
  topbar->handGuide = hand->gameObject();

  // Entry buttons of the side activities, in a column on the left under the balance.
  const std::pair<const char*, const char*> entries[] = {
      {"signPanel", "icon_signin"},  {"spinPanel", "icon_wheel"},     {"piggy", "icon_piggy"},
      {"wxCashPanel", "icon_cashout"}, {"settingPanel", "icon_settings"}, {"collectionPanel", "icon_gift"},
  };
  float y = -270;
  for (const auto& [field, sprite] : entries) {
    engine::Button* entry = HudButton(field, hud, topLeft, {70, y}, {100, 100}, sprite);
    topbar->entries.emplace_back(field, entry);
    if (std::string(field) == "signPanel") {
      topbar->signIn = entry->gameObject();
      HudImage("Dot", entry->gameObject(), glm::vec2(1.0f), {-10, -10}, {30, 30}, "dot_red");
    }
    y -= 120;
  }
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
  auto* hints = canvas->AddComponent<GainHint>();
  engine::GameObject* audio = engine::GameObject::Create("AudioManager");
  audio->AddComponent<AudioManager>()->LoadDefaultClips();

  Topbar* topbar = BuildHud(canvas);
  // The HUD's sprites and the collection icons resolve through the scene's sprite manager.
  SpriteManager::SetInstance(SpriteManager::Load(ConfigManager::DefaultAssetsFolder() / "catalogue"));
  Player::RewardHandlers handlers;
  handlers.showCollectionGain = [](int32_t type, int32_t amount) {
    if (Topbar* hud = GameController::GetTopbar()) hud->ShowCollectionsGain(type, amount);
  };
  Player::SetRewardHandlers(std::move(handlers));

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

  // Panels draw over the HUD and the prompt.
  BuildAdPanels(canvas, ui);
  BuildRewardPanels(canvas, ui);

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
