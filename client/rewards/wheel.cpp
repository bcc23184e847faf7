/*
 * Turns the prize disc toward a reward the server has already picked, then shows that reward.
 * OnWheel looks up the order's angle and asks for a video; when the video closes, the chips are
 * worked out, the disc starts and the spin request goes out. Update steps through SpeedUp, Free
 * and Settle, and RunEnd finishes. The answer may come at any point before settling, since Free
 * holds until running is cleared. From the video's close until RunEnd, loading keeps the buttons
 * from acting.
 */
#include "client/rewards/wheel.h"

#include <algorithm>
#include <cmath>

#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/game/red_packet.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "engine/core/object_ops.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

void Wheel::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  map.Remap(wheel);
  map.Remap(surplus);
  map.Remap(spinButton);
  map.Remap(closeButton);
  map.Remap(signButton);
  wired_ = false;
}

void Wheel::Awake() {
  // Maps a reward order to the disc's z angle, six stops 60 degrees apart. OnWheel gives up
  // without a message on an order that is not here.
  angles = {{1, 270}, {2, 150}, {3, 330}, {4, 30}, {5, 210}, {6, 90}};
  if (wired_) return;
  wired_ = true;
  if (spinButton) spinButton->onClick.AddListener(this, &Wheel::OnWheel);
  if (closeButton) closeButton->onClick.AddListener(this, &Wheel::OnClose);
  if (signButton) signButton->onClick.AddListener(this, &Wheel::GoCustomSign);
}

void Wheel::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  RefreshSurplus();
}

void Wheel::RefreshSurplus() {
  if (surplus) surplus->SetText(FormatUtils::Format("剩余{0}次", LocalPlayer::GetSpinLife()));
}

float Wheel::Curve(float t) const {
  // A long frame can carry t past 1 (1.05 s into a 1 s phase); the clamp makes that end exactly at
  // 1.
  t = std::clamp(t, 0.0f, 1.0f);
  return curve ? curve(t) : t * t * (3 - 2 * t);
}

float Wheel::Angle() const { return z_; }

void Wheel::SetAngle(float z) {
  z_ = z;
  if (wheel) wheel->SetLocalEulerAngles({0, 0, z});
}

void Wheel::OnWheel() {
  if (loading) return;
  const int32_t order = LocalPlayer::GetSpinNextReward();
  if (order <= 0) {
    // The server has nothing lined up: offer an interstitial and tell the player to retry.
    if (!ShowInterstitial(kInterType, false)) {
      Toast::Message(kNoVideo);
      return;
    }
    engine::Tweens::DelayedCall(1.0f, [] { Toast::Message(kVideoBroken); }, true);
    return;
  }
  if (LocalPlayer::GetSpinLife() <= 0) return Toast::Message(kNoSpins);
  const auto it = angles.find(order);
  if (it == angles.end()) return;
  nextAngle = it->second;
  ShowRewardedVideo(kVideoType);
}

void Wheel::OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id, double network_worth) {
  loading = true;
  // Read before the request goes out: its answer updates the spin record, which may then describe
  // the next spin.
  doubled = LocalPlayer::IsSpinNextDouble();
  const int32_t order = LocalPlayer::GetSpinNextReward();
  // -1 means no reward panel; RunEnd tests for it.
  nextChips = order == kEmptyOrder
                  ? -1
                  : LocalPlayer::GetSpinNextRewardChips(order, doubled, static_cast<float>(network_worth));
  StartSpin(kSettleSeconds);
  ShowWaiting(true);
  engine::Ref<Wheel> self(this);
  ApiManager::SpinPlay(ad_source, network_id, network_worth, [self](std::shared_ptr<SpinSignBalance> answer) {
    if (self) self->OnServerReturned(answer);
  });
}

void Wheel::OnServerReturned(const std::shared_ptr<SpinSignBalance>& answer) {
  ShowWaiting(false);
  // Cleared on failure too, or the disc would turn in Free without end. A failed spin still
  // settles on nextAngle, but -1 keeps the reward panel away.
  running = false;
  if (!answer) {
    nextChips = -1;
    return;
  }
  LocalPlayer::UpdateBalance(answer->balance);
  LocalPlayer::UpdateSpinInfo(answer->spin);
  LocalPlayer::UpdateCustomSign(answer->custom_sign);
}

void Wheel::StartSpin(float settle) {
  running = true;
  start_ = std::fmod(wheel ? wheel->localEulerAngles().z : z_, 360.0f);
  SetAngle(start_);
  settle_ = settle;
  t_ = 0;
  phase_ = Phase::SpeedUp;
}

// The disc turns on unscaled time: the panel has paused the game.
void Wheel::Update() {
  if (phase_ == Phase::Idle) return;
  const float dt = engine::Time::unscaledDeltaTime();
  switch (phase_) {
    case Phase::SpeedUp:
      t_ += dt;
      // Half a turn, eased, during the first second.
      SetAngle(start_ + Curve(t_ / kSpeedUpSeconds) * 180.0f);
      if (t_ >= kSpeedUpSeconds) phase_ = Phase::Free;
      break;
    case Phase::Free:
      // settle_ runs down only in this phase, so the disc turns freely for about 0.8 s even when
      // the answer came during SpeedUp.
      if (running || settle_ > 0) {
        SetAngle(z_ + kFreeStep);
        settle_ -= dt;
        break;
      }
      SetAngle(std::fmod(z_, 360.0f));
      // The extra turn keeps the way ahead positive, so the disc does not run backwards. From 100
      // to a stop at 30, the target is 390, the distance 290 degrees and the time 290 / 270, about
      // 1.07 s.
      target_ = nextAngle + 360.0f;
      delta_ = target_ - z_;
      duration_ = delta_ / kSettleSpeed;
      t_ = 0;
      phase_ = Phase::Settle;
      break;
    case Phase::Settle:
      t_ += dt;
      if (t_ < duration_) {
        // The curve is run in reverse. At the start Curve(1) is 1, giving target_ - delta_, the
        // angle the phase began at; toward the end it falls to 0 and the disc reaches target_.
        SetAngle(target_ - delta_ * Curve(1.0f - t_ / duration_));
        break;
      }
      // The same position as target_ less its full turn, written exactly so that no part of a
      // frame is left over.
      SetAngle(nextAngle);
      phase_ = Phase::Idle;
      RunEnd();
      break;
    case Phase::Idle:
      break;
  }
}

void Wheel::RunEnd() {
  // Released before the early return, so the buttons work again after a spin that pays nothing.
  loading = false;
  RefreshSurplus();
  if (nextChips < 0) return;
  RedPacket packet;
  packet.chips = nextChips;
  packet.pop = true;
  packet.multiple = doubled ? 2.0f : 1.0f;
  if (UIManager* ui = UIManager::Instance()) ui->ShowCommonReward(std::any(packet));
}

void Wheel::OnClose() {
  if (loading) return;
  UIManager::Back(true);
}

void Wheel::GoCustomSign() {
  if (loading) return;
  UIManager* ui = UIManager::Instance();
  if (ui == nullptr) return;
  ui->Clear();
  ui->ShowCustomSign();
}
