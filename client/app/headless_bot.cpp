// HeadlessBot: taps, swipes and the level-end hand-over of the headless run.
#include "client/app/headless_bot.h"

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "client/game/auto_cut.h"
#include "client/game/boss_slash_item.h"
#include "client/game/life_ad.h"
#include "client/game/fixity_slash_item.h"
#include "client/game/flyer_slash_item.h"
#include "client/game/game_controller.h"
#include "client/game/slash_item.h"
#include "client/game/tap_to_play.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/rewards/completed_panel.h"
#include "client/game/red_packet.h"
#include "client/rewards/red_packet_reward.h"
#include "client/startup/splash.h"
#include "client/ui/toast.h"
#include "client/game/topbar.h"
#include "engine/core/camera.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input_injector.h"
#include "client/ui/ui_manager.h"
#include "engine/platform/ad_mediation_sdk.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace {
constexpr int kFinger = 0;
// A tap that did not start the level is tried again after this long.
constexpr float kTapRetry = 1.5f;
// Pause between two swipes, so each is its own stroke.
constexpr float kSwipePause = 0.05f;
// Objects closer than this are about to pass the lens; a swipe would not finish in time.
constexpr float kMinAhead = 0.05f;
// A splash tap that changed nothing is tried again after this long (the WeChat answer and
// the login take a moment).
constexpr float kUiRetry = 2.0f;
// How long past the retry time a WeChat tap may go unanswered before the bot taps again.
constexpr float kWeChatPatience = 30.0f;

// The screen point at the centre of a UI element; nothing when it is not on screen.
bool CentreOf(const engine::Component* element, glm::vec2* out) {
  auto* rect = element ? element->GetComponent<engine::RectTransform>() : nullptr;
  if (rect == nullptr || !rect->gameObject()->activeInHierarchy()) return false;
  const auto corners = rect->GetWorldCorners();
  *out = engine::RectTransformUtility::WorldToScreenPoint(nullptr, (corners[0] + corners[2]) * 0.5f);
  return true;
}

TapToPlay* FindPrompt() {
  for (engine::GameObject* go : engine::GameObject::AllObjects()) {
    if (!go->activeInHierarchy()) continue;
    if (auto* prompt = go->GetComponent<TapToPlay>()) return prompt;
  }
  return nullptr;
}
}  // namespace

void HeadlessBot::Start() { rng_.seed(seed); }

void HeadlessBot::BeginStartup() {
  state_ = State::Splash;
  uiCooldown_ = 0.0f;
  uiHeld_ = false;
  awaitingWeChat_ = false;
}

bool HeadlessBot::TapUi(const glm::vec2* screen) {
  if (uiHeld_) {
    engine::InputInjector::Release(uiPoint_);
    uiHeld_ = false;
    return true;
  }
  if (screen == nullptr) return false;
  uiPoint_ = *screen;
  engine::InputInjector::Move(uiPoint_);
  engine::InputInjector::Press(uiPoint_);
  uiHeld_ = true;
  return true;
}

void HeadlessBot::LogInThroughSplash(float dt) {
  if (TapUi(nullptr)) return;
  Splash* splash = Splash::Instance();
  if (splash == nullptr) return;  // the game scene is loading
  uiCooldown_ -= dt;
  if (!splash->login || !splash->login->activeInHierarchy()) return;
  if (!splash->wxLogin || !splash->wxLogin->interactable()) return;
  // After a WeChat tap the answer comes from the SDK's own thread, which may lag behind the
  // virtual clock: tap again only once the splash has shown how the last one ended (a
  // toast), or after a long while without an answer.
  Toast* toast = Toast::Instance();
  const bool answered = toast != nullptr && toast->isShowing();
  if (awaitingWeChat_ && !answered && uiCooldown_ > -kWeChatPatience) return;
  if (uiCooldown_ > 0.0f) return;
  awaitingWeChat_ = false;
  glm::vec2 point;
  if (!splash->IsConsentGiven()) {
    if (CentreOf(splash->select.Get(), &point)) TapUi(&point);
  } else if (CentreOf(splash->wxLogin.Get(), &point)) {
    TapUi(&point);
    ++wechatTaps_;
    awaitingWeChat_ = true;
  }
  uiCooldown_ = kUiRetry;
}

void HeadlessBot::BeginLevel() {
  state_ = State::WaitPrompt;
  cuts_ = 0;
  tapHeld_ = false;
  tapCooldown_ = 0.0f;
  levelClearAsked_ = false;
  autoCutAsked_ = false;
  autoCutPressed_ = false;
  target_.Reset();
  swipeFrame_ = -1;
  swipeCooldown_ = 0.0f;
}

void HeadlessBot::NextLevel() {
  state_ = State::Leaving;
  leavingLevel_ = engine::Ref<engine::Component>(GameController::Instance());
  uiCooldown_ = 0.0f;
}

bool HeadlessBot::WantsLevelClear() const {
  // Every other level: the packet is paid for by a video, and enough of them pay.
  return LocalPlayer::GetLevel() % 2 == 0;
}

bool HeadlessBot::TapButton(engine::Button* button) {
  glm::vec2 point;
  if (button == nullptr || !button->interactable() || !CentreOf(button, &point)) return false;
  // A panel still popping in would take the tap somewhere else.
  for (engine::Transform* t = button->transform(); t != nullptr; t = t->parent()) {
    if (t->localScale().x < 0.99f) return false;
  }
  TapUi(&point);
  uiCooldown_ = kUiRetry;
  return true;
}

void HeadlessBot::FinishLevel() {
  if (TapUi(nullptr)) return;
  uiCooldown_ -= engine::Time::unscaledDeltaTime();
  UIManager* ui = GameController::GetUIManager();
  UIBase* top = ui != nullptr ? ui->Top() : nullptr;
  if (dynamic_cast<RedPacketReward*>(top) != nullptr) {
    // The level-clear packet is open: its claim button is the way on.
    state_ = State::Done;
    return;
  }
  auto* panel = dynamic_cast<CompletedPanel*>(top);
  if (panel == nullptr || !panel->content || !panel->content->gameObject()->activeInHierarchy()) return;
  // The panel reported the level's end on show; the server's acceptance comes back.
  if (!ApiManager::IsGameCompleted()) return;
  if (panel->loading || panel->videoShowing || !engine::AdMediationSdk::Instance().showingKind().empty()) return;
  if (WantsLevelClear() && !levelClearAsked_) {
    if (uiCooldown_ > 0.0f) return;
    levelClearAsked_ = TapButton(panel->btn.Get());
    return;
  }
  state_ = State::Done;
}

void HeadlessBot::LeaveLevel() {
  if (TapUi(nullptr)) return;
  if (GameController::Instance() != nullptr && GameController::Instance() != leavingLevel_.Get()) {
    state_ = State::Idle;
    return;
  }
  uiCooldown_ -= engine::Time::unscaledDeltaTime();
  if (uiCooldown_ > 0.0f) return;
  UIManager* ui = GameController::GetUIManager();
  UIBase* top = ui != nullptr ? ui->Top() : nullptr;
  if (auto* reward = dynamic_cast<RedPacketReward*>(top)) {
    TapButton(reward->claimButton.Get());
  } else if (auto* panel = dynamic_cast<CompletedPanel*>(top)) {
    TapButton(panel->okButton.Get());
  }
}

glm::vec2 HeadlessBot::ScreenOf(const glm::vec3& world) const {
  engine::Camera* camera = engine::Camera::main();
  if (camera == nullptr) return glm::vec2(0.0f);
  return glm::vec2(camera->WorldToScreenPoint(world));
}

void HeadlessBot::Update() {
  const float dt = engine::Time::unscaledDeltaTime();
  switch (state_) {
    case State::Idle:
    case State::Done:
      return;
    case State::Splash:
      LogInThroughSplash(dt);
      return;
    case State::WaitPrompt:
      TapToStart();
      return;
    case State::Playing:
      if (GameController::IsCompletedShown()) {
        if (swipeFrame_ > 0) engine::InputInjector::TouchEnd(kFinger, lastFinger_);
        swipeFrame_ = -1;
        if (Topbar* hud = GameController::GetTopbar()) cuts_ = hud->hitCount;
        state_ = State::Completing;
        return;
      }
      swipeCooldown_ -= dt;
      Swipe();
      return;
    case State::Completing:
      FinishLevel();
      return;
    case State::Leaving:
      LeaveLevel();
      return;
  }
}

void HeadlessBot::Press(glm::vec2 spot) {
  tapSpot_ = spot;
  engine::InputInjector::TouchBegin(kFinger, spot);
  tapHeld_ = true;
}

bool HeadlessBot::WantsAutoCut() const {
  // Every third level from the second, unless it is already on: enough to use both the free
  // switches and, later, the video.
  return !autoCutAsked_ && !LocalPlayer::IsAutoCut() && LocalPlayer::GetLevel() % 3 == 2;
}

bool HeadlessBot::HandlePanel() {
  UIManager* ui = GameController::GetUIManager();
  if (ui != nullptr && listenedUi_.Get() != ui) {
    listenedUi_ = engine::Ref<UIManager>(ui);
    ui->onPanelRequested.AddListener([this](const std::string& field, const std::any& data) {
      // A red packet opens once the server paid its video, with the money the panel reckoned
      // for it before the answer.
      if (field == "lifeRedPacketRewardPanel") {
        ++lifeVideos_;
        if (const auto* packet = std::any_cast<LifeRedPacket>(&data)) videoChips_ += packet->chips;
      } else if (field == "redPacketRewardPanel") {
        const auto* packet = std::any_cast<RedPacket>(&data);
        if (packet == nullptr || packet->title != CompletedPanel::kPacketTitle) return;
        ++levelClearPackets_;
        videoChips_ += packet->chips;
      }
    });
  }
  UIBase* top = ui != nullptr ? ui->Top() : nullptr;
  if (top == nullptr) {
    if (autoCutPressed_ && LocalPlayer::IsAutoCut()) ++autoCutSwitches_;
    autoCutPressed_ = false;
    return false;
  }
  // A panel still popping in, an ad on screen or a claim at the server: wait.
  if (!top->gameObject()->activeInHierarchy() || top->transform()->localScale().x < 0.99f) return true;
  if (!engine::AdMediationSdk::Instance().showingKind().empty()) return true;
  engine::Button* button = nullptr;
  if (auto* life = dynamic_cast<LifeAd*>(top)) {
    if (life->loading) return true;
    button = life->btn.Get();
  } else if (auto* autoCut = dynamic_cast<AutoCut*>(top)) {
    if (autoCut->loading) return true;
    button = autoCut->openButton.Get();
    autoCutPressed_ = true;
  } else {
    // Anything else the game opened in between (a prompt, a reward) is closed.
    UIManager::Back(true);
    return true;
  }
  if (button == nullptr) return true;
  auto* rect = button->GetComponent<engine::RectTransform>();
  if (rect == nullptr) return true;
  Press(rect->worldRect().center());
  return true;
}

void HeadlessBot::TapToStart() {
  if (GameController::Instance() == nullptr || GameController::IsCompletedShown()) return;
  if (GameController::IsGameStarted()) {
    state_ = State::Playing;
    return;
  }
  if (tapHeld_) {
    engine::InputInjector::TouchEnd(kFinger, tapSpot_);
    tapHeld_ = false;
    tapCooldown_ = kTapRetry;
    return;
  }
  tapCooldown_ -= engine::Time::unscaledDeltaTime();
  if (tapCooldown_ > 0.0f) return;
  if (HandlePanel()) return;
  if (FindPrompt() == nullptr) return;  // hidden: the start is on its way to the server
  if (WantsAutoCut()) {
    // What the HUD's auto-cut button does.
    autoCutAsked_ = true;
    if (UIManager* ui = GameController::GetUIManager()) ui->ShowAutoCut();
    return;
  }
  // Out of lives, the prompt opens the life-refill panel; the next turns work that.
  Press(glm::vec2(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.25f));
}

SlashItem* HeadlessBot::PickTarget() const {
  engine::Camera* camera = engine::Camera::main();
  if (camera == nullptr) return nullptr;
  const float lens = GameController::GetMainCameraPosition().z;
  SlashItem* best = nullptr;
  float bestAhead = 0.0f;
  for (engine::GameObject* go : engine::GameObject::AllObjects()) {
    if (!go->activeInHierarchy() || go->layer() != SlashItem::kObstacleLayer || go->IsDestroyPending()) continue;
    auto* item = go->GetComponent<SlashItem>();
    if (item == nullptr || item->sliced || item->inValidTime > 0.0f) continue;
    if (auto* flyer = dynamic_cast<FlyerSlashItem*>(item); flyer != nullptr && flyer->config.direction == 0) continue;
    const float ahead = go->transform()->position().z - lens;
    if (ahead < kMinAhead || ahead > item->GetValideDis()) continue;
    if (onScreenOnly) {
      // Well inside the edges, so a watcher sees what is about to be cut.
      const glm::vec3 s = camera->WorldToViewportPoint(go->transform()->position());
      if (s.z <= 0.0f || s.x < 0.15f || s.y < 0.15f || s.x > 0.85f || s.y > 0.85f) continue;
    }
    if (best == nullptr || ahead < bestAhead) {
      best = item;
      bestAhead = ahead;
    }
  }
  return best;
}

float HeadlessBot::PickAngle(SlashItem* item) {
  std::vector<int> bits;
  if (auto* flyer = dynamic_cast<FlyerSlashItem*>(item); flyer != nullptr && flyer->config.direction != -1) {
    for (int k = 0; k < 8; ++k) {
      if (flyer->config.direction & (1 << k)) bits.push_back(k);
    }
  }
  if (bits.empty()) {
    for (int k = 0; k < 8; ++k) bits.push_back(k);
  }
  std::uniform_int_distribution<size_t> pick(0, bits.size() - 1);
  return 45.0f * static_cast<float>(bits[pick(rng_)]);
}

void HeadlessBot::Swipe() {
  if (swipeFrame_ < 0) {
    if (swipeCooldown_ > 0.0f) return;
    SlashItem* item = PickTarget();
    if (item == nullptr) return;
    target_ = item;
    const float a = glm::radians(PickAngle(item));
    direction_ = glm::vec3(std::cos(a), std::sin(a), 0.0f);
    swipeFrame_ = 0;
  }
  // The stroke follows the target as it flies, so it crosses it whatever its path.
  const bool alive = static_cast<bool>(target_) && !target_->gameObject()->IsDestroyPending();
  if (alive) lastCentre_ = target_->transform()->position();
  const float along = -1.0f + 2.0f * static_cast<float>(swipeFrame_) / static_cast<float>(kSwipeFrames);
  const glm::vec2 finger = ScreenOf(lastCentre_ + direction_ * (kSwipeHalfLength * along));
  lastFinger_ = finger;
  if (swipeFrame_ == 0) {
    engine::InputInjector::TouchBegin(kFinger, finger);
  } else if (swipeFrame_ < kSwipeFrames) {
    engine::InputInjector::TouchMove(kFinger, finger);
  } else {
    engine::InputInjector::TouchEnd(kFinger, finger);
    swipeFrame_ = -1;
    swipeCooldown_ = kSwipePause;
    target_.Reset();
    return;
  }
  ++swipeFrame_;
}
