// TapToPlay: press/release detection, the auto-start countdown and the level start.
#include "client/game/tap_to_play.h"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "client/game/game_controller.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/startup/sdk_manager.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "engine/core/object_ops.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"
#include "client/game/first_touch.h"
#include "engine/input/input.h"
#include "engine/tween/tweens.h"
#include "engine/ui/text.h"

bool TapToPlay::first = true;
std::function<bool()> TapToPlay::networkProbe;
std::function<void(bool)> TapToPlay::waitingOverlay;

bool TapToPlay::NetworkReachable() { return !networkProbe || networkProbe(); }

void TapToPlay::ShowWaiting(bool show) {
  if (waitingOverlay) waitingOverlay(show);
}

namespace {
constexpr int32_t kStartGuideStep = 1;
constexpr const char* kNoNetwork = "没有连接网络，请检查网络设置！";

// Level-enter analytics thin out as levels grow, so the event table stays readable.
bool ReportsLevelEnter(int32_t level) {
  if (level < 50) return true;
  if (level < 200) return level % 10 == 0;
  return level % 50 == 0;
}
}  // namespace

void TapToPlay::OnCloned(const engine::CloneMap& map) {
  map.Remap(text);
  map.Remap(heartBroken);
}

void TapToPlay::Start() {
  if (first) {
    first = false;
    return;
  }
  nextLevelTime = LocalPlayer::IsAutoCut() ? kAutoStartSeconds : 0.0f;
  RefreshText();
}

void TapToPlay::OnEnable() { StartPulse(); }

void TapToPlay::OnDisable() {
  if (pulse_.IsActive()) pulse_.Pause();
}

void TapToPlay::StartPulse() {
  if (!text) return;
  if (pulse_.IsActive()) {
    pulse_.Restart();
    return;
  }
  engine::Text* t = text.Get();
  auto get = [t]() { return t->color(); };
  auto set = [t](const glm::vec4& c) { t->SetColor(c); };
  pulse_ = engine::Tweens::Sequence()
               .Append(engine::Tweens::Fade(t, get, set, 0.2f, 1.0f).SetEase(engine::Ease::Linear))
               .Append(engine::Tweens::Fade(t, get, set, 1.0f, 0.6f).SetEase(engine::Ease::Linear))
               .SetLoops(-1)
               .SetTarget(t);
}

void TapToPlay::RefreshText() {
  if (!text) return;
  if (nextLevelTime > 0.0f) {
    const int seconds = static_cast<int>(nextLevelTime);
    text->SetText(FormatUtils::Format("<b>继续下一关</b>\n<size=42>{0}秒</size>", seconds));
  } else {
    text->SetText("<b>继续下一关</b>");
  }
}

void TapToPlay::Update() {
  if (first_touch::Pressed()) {
    if (nextLevelTime > 0.0f) {
      nextLevelTime = 0.0f;
      RefreshText();
    }
    pressed = !engine::Input::IsPointerOverUI();
    if (pressed && engine::Input::touchCount() > 0) pressPos = engine::Input::GetTouch(0).position;
  }
  if (pressed && first_touch::Released()) {
    pressed = false;
    if (engine::Input::touchCount() > 0 &&
        glm::length(engine::Input::GetTouch(0).position - pressPos) < kTapSlop) {
      OnTap();
      return;
    }
  }
  if (nextLevelTime > 0.0f) {
    const int before = static_cast<int>(nextLevelTime);
    nextLevelTime -= engine::Time::deltaTime();
    if (static_cast<int>(nextLevelTime) != before) RefreshText();
    if (nextLevelTime <= 0.0f) OnTap();
  }
}

void TapToPlay::OnTap() {
  Player::SetGuide(kStartGuideStep);
  if (!NetworkReachable()) {
    if (UIManager* ui = GameController::GetUIManager()) ui->ShowLimit(kNoNetwork);
    return;
  }
  if (LocalPlayer::GetLife() <= 0) {
    if (UIManager* ui = GameController::GetUIManager()) ui->ShowLifeAd();
    return;
  }
  SdkManager::TrackEvent("Game_begin");
  Player::IncreaseTodayStartLevel();
  const int32_t level = LocalPlayer::GetLevel();
  if (ReportsLevelEnter(level)) SdkManager::TrackEvent(FormatUtils::Format("Level_enter_{0}", level));
  gameObject()->SetActive(false);

  if (LocalPlayer::IsGameStarted()) {
    GameController::StartGame();
    return;
  }
  ShowWaiting(true);
  engine::Ref<TapToPlay> self(this);
  ApiManager::GameStart([self](std::shared_ptr<LifeGameBalance> record) {
    // The wait is over either way; a missing record leaves the prompt hidden (the facade
    // has already told the player why).
    ShowWaiting(false);
    if (!record) return;
    LocalPlayer::UpdateGameInfo(record->game, true);
    LocalPlayer::UpdateLifeBean(record->life);
    if (self) self->StartLevel();
  });
}

void TapToPlay::StartLevel() {
  if (!LocalPlayer::IsLifeRemove() && heartBroken) {
    heartBroken->SetActive(true);
    engine::Ref<engine::GameObject> heart = heartBroken;
    engine::Scheduler::Current().Delay(kBrokenHeartSeconds, engine::TimeKind::Scaled, [heart]() {
      if (heart) heart->SetActive(false);
    });
  }
  GameController::StartGame();
}
