// HeadlessBot: taps, swipes and the level-end hand-over of the headless run.
#include "client/app/headless_bot.h"

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "client/game/boss_slash_item.h"
#include "client/game/fixity_slash_item.h"
#include "client/game/flyer_slash_item.h"
#include "client/game/game_controller.h"
#include "client/game/slash_item.h"
#include "client/game/tap_to_play.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/startup/splash.h"
#include "client/ui/toast.h"
#include "client/ui/topbar.h"
#include "engine/core/camera.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input_injector.h"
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
  endSent_ = false;
  lifeRequested_ = false;
  target_.Reset();
  swipeFrame_ = -1;
  swipeCooldown_ = 0.0f;
}

void HeadlessBot::NextLevel() {
  state_ = State::Idle;
  GameController::NewGame();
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
      // What the level-complete panel does on show and on OK: report the level's end
      // unless every order was already reported, and go on once the server accepted it.
      if (!endSent_ && !ApiManager::IsGameCompleted()) {
        ApiManager::GameEnd();
        endSent_ = true;
      }
      if (ApiManager::IsGameCompleted()) state_ = State::Done;
      return;
  }
}

bool HeadlessBot::ReplenishLives() {
  if (LocalPlayer::GetLife() > 0 || LocalPlayer::IsGameStarted()) return true;
  if (lifeRequested_) return false;
  // Out of lives: the player would watch the life video; the bot claims its reward.
  lifeRequested_ = true;
  engine::Ref<HeadlessBot> self(this);
  // A watched video earns a revenue of its own; drawing one keeps two claims in the same
  // second of the server's clock from being the same request, as they never are for a person.
  const double worth = std::uniform_int_distribution<int>(100, 2000)(rng_) / 10000.0;
  // The red packet the life panel would show for this video, reckoned before the answer.
  const int64_t chips = LocalPlayer::GetNextRpNormal(worth);
  ApiManager::LifeAd("bot", "0", worth, [self, chips](std::shared_ptr<LifeBalance> record) {
    if (record) {
      LocalPlayer::UpdateLifeBean(record->life);
      LocalPlayer::UpdateBalance(record->balance);
    }
    if (!self) return;
    self->lifeRequested_ = false;
    if (record) self->videoChips_ += chips;
  });
  return false;
}

void HeadlessBot::TapToStart() {
  if (GameController::Instance() == nullptr || GameController::IsCompletedShown()) return;
  if (GameController::IsGameStarted()) {
    state_ = State::Playing;
    return;
  }
  const glm::vec2 spot(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.25f);
  if (tapHeld_) {
    engine::InputInjector::TouchEnd(kFinger, spot);
    tapHeld_ = false;
    tapCooldown_ = kTapRetry;
    return;
  }
  tapCooldown_ -= engine::Time::unscaledDeltaTime();
  if (tapCooldown_ > 0.0f) return;
  if (FindPrompt() == nullptr) return;  // hidden: the start is on its way to the server
  if (!ReplenishLives()) return;
  engine::InputInjector::TouchBegin(kFinger, spot);
  tapHeld_ = true;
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
