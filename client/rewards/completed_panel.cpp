/*
 * Runs the end of a level: the show, the final report, the optional video reward and the step to
 * the next level. OnShow starts the animations and sends the report, and Update then polls
 * ApiManager for the outcome. An early OK press only sets show and raises the overlay; Update
 * finishes it once the report is accepted or refused. While a video claim is under way, loading
 * holds back both buttons and Update.
 */
#include "client/rewards/completed_panel.h"

#include "client/game/game_controller.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/game/red_packet.h"
#include "client/startup/loading_server.h"
#include "client/startup/sdk_manager.h"
#include "client/ui/audio_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace {
constexpr float kPopInSeconds = 0.3f;
}

// The gaps shrink as i grows: item 0 starts at 1.5 s, item 1 at 1.7175 s and item 10 at 3.45 s.
// The curve peaks at i = 44; later items would start earlier again.
float CompletedPanel::PopDelay(int i) {
  const float f = static_cast<float>(i);
  return 1.5f + 0.22f * f - 0.0025f * f * f;
}

void CompletedPanel::OnCloned(const engine::CloneMap& map) {
  for (auto& item : listShow) map.Remap(item);
  map.Remap(confettiModel);
  map.Remap(btn);
  map.Remap(okButton);
  map.Remap(content);
  map.Remap(background);
  listening_ = false;
}

void CompletedPanel::Awake() {
  if (listening_) return;
  listening_ = true;
  if (btn) btn->onClick.AddListener(this, &CompletedPanel::OnOpenClicked);
  if (okButton) okButton->onClick.AddListener(this, &CompletedPanel::OnOKClicked);
}

void CompletedPanel::OnShow(const std::any& data) {
  if (content) content->gameObject()->SetActive(false);
  AudioManager::PlayCompleted();
  UIAdBase::OnShow(data);
  if (background) background->SetEnabled(false);
  RefreshVideoButton();

  engine::Ref<CompletedPanel> self(this);
  engine::Tweens::DelayedCall(kContentDelay, [self]() {
    if (CompletedPanel* panel = self.Get()) panel->ShowContent();
  }).SetTarget(this);

  if (confettiModel) {
    engine::GameObject* copy = engine::Instantiate(confettiModel.Get(), transform());
    copy->SetActive(true);
    copy->transform()->SetLocalPosition(glm::vec3(0, -2000, 0));
    copy->transform()->SetLocalScale(glm::vec3(2000, 2000, 2100));
    confetti_ = engine::Ref<engine::GameObject>(copy);
    // The timer holds its own reference to this copy, so the copy is destroyed after 5 s even if
    // the panel is gone or confetti_ points to a newer one.
    engine::Ref<engine::GameObject> doomed(copy);
    engine::Tweens::DelayedCall(kConfettiSeconds, [doomed]() {
      if (engine::GameObject* go = doomed.Get()) engine::Destroy(go);
    }, true);
  }

  for (size_t i = 0; i < listShow.size(); ++i) {
    engine::Transform* item = listShow[i].Get();
    if (item == nullptr) continue;
    // A sequence from an earlier show must not keep scaling the item after it is reset to zero.
    engine::Tweens::Kill(item);
    item->SetLocalScale(glm::vec3(0, 0, 1));
    engine::Tweens::Sequence()
        .Append(engine::Tweens::Scale(item, glm::vec3(1.15f, 1.15f, 1), 0.5f).SetEase(engine::Ease::Linear))
        .Append(engine::Tweens::Scale(item, glm::vec3(1), 0.12f).SetEase(engine::Ease::Linear))
        .SetDelay(PopDelay(static_cast<int>(i)))
        .SetUpdate(engine::TimeKind::Unscaled)
        .SetTarget(item);
  }

  SdkManager::TrackEvent("Level_complete");
  // A level that is already accepted is not reported again.
  if (!ApiManager::IsGameCompleted()) ApiManager::GameEnd();
}

void CompletedPanel::ShowContent() {
  if (background) background->SetEnabled(true);
  if (!content) return;
  content->gameObject()->SetActive(true);
  engine::Transform* t = content->transform();
  engine::Tweens::Kill(t);
  t->SetLocalScale(glm::vec3(0, 0, 1));
  // Unscaled time lets the content grow even while the game is paused.
  engine::Tweens::Scale(t, glm::vec3(1), kPopInSeconds).SetUpdate(engine::TimeKind::Unscaled);
  if (btn) Pulse(btn->transform(), 0.8f);
}

void CompletedPanel::RefreshVideoButton() {
  if (btn) btn->gameObject()->SetActive(ApiManager::IsGameCompleted());
}

void CompletedPanel::Update() {
  if (!showing) return;
  // Polled each frame while showing, so the button appears as soon as the level is accepted,
  // without an OK press.
  RefreshVideoButton();
  if (!show || loading) return;
  if (ApiManager::IsGameCompleted()) {
    // Cleared before going on, so a later frame cannot start the next level a second time.
    show = false;
    StopWaiting();
    GoOn();
  } else if (!ApiManager::IsLevelReportOut()) {
    // The server answered the final report without accepting the level.
    show = false;
    refused_ = true;
    StopWaiting();
  }
}

// Counts each Show so that StopWaiting can match it with a Hide: two OK presses before the answer
// leave waits_ at 2, and both are undone together.
void CompletedPanel::Wait(float delay) {
  LoadingServer::Show(delay);
  ++waits_;
}

void CompletedPanel::StopWaiting() {
  for (; waits_ > 0; --waits_) LoadingServer::Hide();
}

void CompletedPanel::OnOKClicked() {
  if (loading) return;
  // Only the first press passes the 2 s delay; later ones pass 0.
  Wait(pressed_ ? 0.0f : kFirstWait);
  pressed_ = true;
  show = true;
  if (!ApiManager::IsGameCompleted()) {
    // With the report refused, or no longer out and not accepted, no answer is left to wait for,
    // so this press loads the level at once. Otherwise show stays set and Update takes over.
    if (refused_ || !ApiManager::IsLevelReportOut()) {
      show = false;
      StopWaiting();
      GameController::NewGame();
    }
    return;
  }
  show = false;
  StopWaiting();
  GoOn();
}

void CompletedPanel::GoOn() {
  if (Player::TriggerNoVideo()) ShowInterstitial(kInterstitialType, false);
  GameController::NewGame();
}

void CompletedPanel::OnOpenClicked() {
  if (loading || !ApiManager::IsGameCompleted()) return;
  // The pulse stops only when the video call succeeds; after a failure the button keeps inviting a
  // press.
  if (ShowRewardedVideo(kVideoType) && btn) StopPulse(btn->transform());
}

void CompletedPanel::OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                                           double network_worth) {
  loading = true;
  Player::ResetNoVideo();
  Wait(kFirstWait);
  engine::Ref<CompletedPanel> self(this);
  ApiManager::GameAdEnd(ad_source, network_id, network_worth, [self, network_worth](std::shared_ptr<LifeBalance> record) {
    CompletedPanel* panel = self.Get();
    if (panel == nullptr) return;
    // Released before the record is checked, so a failed claim also gives the buttons back and
    // drops the overlay.
    panel->loading = false;
    panel->StopWaiting();
    if (!record) return;
    RedPacket packet;
    packet.big = false;
    packet.title = kPacketTitle;
    // Worked out before UpdateBalance stores the server's new balance, so it sees the player's
    // state from before this reward.
    packet.chips = LocalPlayer::GetNextRpNormal(static_cast<float>(network_worth));
    LocalPlayer::UpdateBalance(record->balance);
    // Captures nothing from the panel, so it can run after the panel is gone.
    packet.callback = []() {
      if (ApiManager::IsGameCompleted()) {
        GameController::NewGame();
      } else {
        LoadingServer::Show(0);
      }
      return true;
    };
    if (UIManager* ui = UIManager::Instance()) ui->ShowRedPacketReward(std::any(packet));
  });
}
