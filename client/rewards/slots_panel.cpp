/*
 * Runs one showing of the slot machine, from the opening burst to the delayed close. The first
 * spin waits for the show animation to finish; the machine then reports through OnSlotsCompleted,
 * which pays and closes on a win, puts up the two buttons after the first loss, or closes after
 * the last one. A finished rewarded video leads back into Spin, so count lives across both spins
 * and decides what a loss does.
 */
#include "client/rewards/slots_panel.h"

#include "client/player/player.h"
#include "client/rewards/mine_slots_controller.h"
#include "client/startup/sdk_manager.h"
#include "client/startup/utils.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"

void SlotsPanel::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  map.Remap(tryAgain);
  map.Remap(noThanks);
  map.Remap(ruleButton);
  map.Remap(slotsController);
  map.Remap(magicSlots);
  map.Remap(confettiSlots);
  // The remapped buttons belong to the clone and have no listeners from this object yet, so Awake
  // must be allowed to wire them.
  wired_ = false;
}

void SlotsPanel::Awake() {
  if (wired_) return;
  wired_ = true;
  if (tryAgain) tryAgain->onClick.AddListener(this, &SlotsPanel::OnTryAgain);
  if (noThanks) noThanks->onClick.AddListener(this, &SlotsPanel::OnNoThanks);
  if (ruleButton) ruleButton->onClick.AddListener(this, &SlotsPanel::OnRule);
  if (MineSlotsController* machine = slotsController.Get()) machine->slotsPanel = engine::Ref<SlotsPanel>(this);
}

void SlotsPanel::OnShow(const std::any& data) {
  // Asked for again while open (the overlay's command pressed twice): a restart here would
  // hide the offer of a losing spin and start no spin, leaving the camera stopped for good.
  if (showing) return;
  UIAdBase::OnShow(data);
  reward = false;
  count = 0;
  // A losing first spin that ended with "no thanks" leaves the buttons up, so they are cleared
  // before the new free spin.
  ShowButtons(false);
  Burst(magicSlots.Get(), transform(), {0, 0}, kEffectScale, kMagicSeconds);
  MineSlotsController* machine = slotsController.Get();
  if (machine == nullptr) return;
  engine::Transform* t = machine->transform();
  // A grow tween left from an earlier showing would go on changing the scale, so it is stopped
  // before the machine is shrunk to nothing.
  engine::Tweens::Kill(t);
  t->SetLocalScale({0, 0, 0});
  // With 0.5 s of delay and 0.2 s of growth, the machine is at full size about 0.7 s after the
  // panel is shown.
  engine::Tweens::Scale(t, 1.0f, kMachineGrow).SetDelay(kMachineDelay).SetUpdate(true);
}

void SlotsPanel::Back() {
  gameObject()->SetActive(true);
  // Shown again for the ad base (a video it asks for now is heard), not restarted.
  UIAdBase::OnShow({});
}

void SlotsPanel::OnShowAnimatorFinished() {
  UIAdBase::OnShowAnimatorFinished();
  Spin();
}

void SlotsPanel::Spin() {
  // Counted before the machine runs, so OnSlotsCompleted sees 1 after the free spin (1 < 2, offer
  // another) and 2 after the video spin (close).
  ++count;
  if (MineSlotsController* machine = slotsController.Get()) machine->RunSlots();
}

void SlotsPanel::ShowButtons(bool show) {
  for (engine::Button* b : {tryAgain.Get(), noThanks.Get()}) {
    if (b != nullptr) b->gameObject()->SetActive(show);
  }
  // The row centres whichever buttons it holds.
  engine::Transform* row = tryAgain ? tryAgain->transform()->parent() : nullptr;
  auto* rect = row ? row->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
  if (rect != nullptr) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
}

void SlotsPanel::Burst(const engine::GameObject* effect, engine::Transform* parent, glm::vec2 at, float scale,
                       float seconds) {
  if (effect == nullptr) return;
  engine::GameObject* copy = engine::Instantiate(effect, parent);
  copy->SetActive(true);
  copy->transform()->SetLocalPosition({at.x, at.y, 0});
  copy->transform()->SetLocalScale(glm::vec3(scale));
  // A scale of 150 spreads to 195 (150 × 1.3) over the same time after which the copy is
  // destroyed.
  engine::Tweens::Scale(copy->transform(), scale * kSpread, seconds).SetUpdate(true);
  UIUtils::DestroyRealTime(copy, seconds);
}

void SlotsPanel::OnSlotsCompleted(const RewardConfigPtr& outcome) {
  // No outcome at all and an outcome of type None both count as a loss.
  if (outcome && outcome->rewardType != static_cast<int32_t>(RewardType::None)) {
    SdkManager::TrackEvent("Slots_win");
    reward = true;
    Utils::BigVibrate();
    for (const glm::vec2& at : confettiPos) Burst(confettiSlots.Get(), transform(), at, kEffectScale, kConfettiSeconds);
    // One copy is both shown and paid, so the two agree whatever becomes of the shared outcome.
    const RewardConfig won = *outcome;
    if (UIManager* ui = UIManager::Instance()) ui->ShowSlotsReward(won);
    Player::AddReward(won);
    CloseAfter(kWinCloseDelay);
    return;
  }
  reward = false;
  if (count < kMaxSpins) {
    ShowButtons(true);
    return;
  }
  CloseAfter(kLossCloseDelay);
}

void SlotsPanel::CloseAfter(float seconds) {
  // The panel may be destroyed before the delay is over, so the callback holds a Ref and checks it
  // instead of keeping a bare this.
  engine::Ref<SlotsPanel> self(this);
  UIUtils::DelayAction(seconds, [self] {
    if (!self) return;
    if (UIManager* ui = UIManager::Instance()) ui->HideSlots();
  });
}

void SlotsPanel::OnTryAgain() {
  // The buttons stay up whether or not the video starts; they go when it closes, so a failed start
  // can be tried again.
  const bool started = ShowRewardedVideo(kVideoType);
  SdkManager::TrackEvent(started ? "Slots_turn_more_AD_watch" : "Slots_turn_more_AD_fail");
}

void SlotsPanel::OnRewardedVideoClosed(const std::string&, const std::string&, double) {
  ShowButtons(false);
  Spin();
}

void SlotsPanel::OnNoThanks() {
  if (UIManager* ui = UIManager::Instance()) ui->HideSlots();
}

void SlotsPanel::OnRule() {
  MineSlotsController* machine = slotsController.Get();
  // The list stays shut while the machine runs and after a win, when the prize is up and the close
  // is already on its way.
  if ((machine != nullptr && machine->IsRuning()) || reward) return;
  if (UIManager* ui = UIManager::Instance()) ui->ShowSlotsRewardList();
}
