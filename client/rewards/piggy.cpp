/*
 * Shows the chips saved in the box and lets the player claim a share of them when a claim is due.
 * Refresh draws the state from LocalPlayer, OnClaim sends the request, and Answered stores the
 * result and opens the reward panel. While `loading` is set, neither a second claim nor closing
 * goes through.
 */
#include "client/rewards/piggy.h"

#include <cmath>

#include "client/game/armature_controller.h"
#include "client/net/api_manager.h"
#include "client/net/wire/answer_records.h"
#include "client/player/local_player.h"
#include "client/game/red_packet.h"
#include "client/startup/loading_server.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

// Any fraction rounds up: a rate of 0.5 on 101 chips gives 50.5 and pays 51. Widening matters as
// well: 0.3f becomes slightly more than 0.3, so 100 chips give 31, not 30.
int64_t Piggy::Share(int64_t chips, float rate) {
  // Computed as the server computes the payment (the float rate widened), so the panel shows
  // exactly what is paid.
  return static_cast<int64_t>(std::ceil(static_cast<double>(rate) * static_cast<double>(chips)));
}

void Piggy::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(balance);
  map.Remap(about);
  map.Remap(parent);
  map.Remap(btnClaim);
  map.Remap(btnClaimText);
  map.Remap(btnClaimLine);
  map.Remap(closeButton);
  map.Remap(armature);
  listening_ = false;
}

void Piggy::Awake() {
  if (listening_) return;
  listening_ = true;
  if (btnClaim) btnClaim->onClick.AddListener(this, &Piggy::OnClaim);
  if (closeButton) closeButton->onClick.AddListener(this, &Piggy::Close);
}

void Piggy::OnShow(const std::any& data) {
  UIBase::OnShow(data);
  Refresh();
}

void Piggy::OnShowAnimatorFinished() {
  UIBase::OnShowAnimatorFinished();
  // The armature starts once the opening animation is over and runs until the closing one has
  // finished.
  if (armature) armature->StartArmature();
}

void Piggy::OnHideAnimatorFinished() {
  UIBase::OnHideAnimatorFinished();
  if (armature) armature->StopArmature();
}

void Piggy::Refresh() {
  const int64_t chips = LocalPlayer::GetChipsBoxChips();
  if (balance) balance->SetText(std::to_string(chips) + "<size=36>红包券</size>");
  // 10000 chips make one yuan, so 25000 chips are passed on as 2.5.
  if (about) about->SetText("约" + FormatUtils::FormatF2(static_cast<float>(chips) / 10000.0f) + "元");
  if (parent) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(parent.Get());
  // One flag drives the button, its line and its caption, so they can't disagree.
  const bool due = LocalPlayer::HasChipsBoxChance();
  if (btnClaim) btnClaim->SetInteractable(due);
  if (btnClaimLine) btnClaimLine->SetActive(due);
  if (btnClaimText) btnClaimText->SetText(due ? "立即领取" : "明日可领");
}

void Piggy::OnClaim() {
  if (loading || !LocalPlayer::HasChipsBoxChance()) return;
  loading = true;
  LoadingServer::Show(kOverlayDelay);
  engine::Ref<Piggy> self(this);
  ApiManager::ChipsBoxClaim([self](std::shared_ptr<ChipsBoxBean> answer) {
    if (Piggy* panel = self.Get()) panel->Answered(answer);
  });
}

void Piggy::Answered(const std::shared_ptr<ChipsBoxBean>& answer) {
  loading = false;
  LoadingServer::Hide();
  if (!answer) return;
  // The answer's box is the emptied one: the share comes from the box as it stood.
  const int64_t shown = Share(LocalPlayer::GetChipsBoxChips(), LocalPlayer::GetPiggyRate());
  UIManager* ui = UIManager::Instance();
  if (ui) ui->Clear();
  // The box and balance are stored even when there is no UIManager; only the reward panel is then
  // left out.
  LocalPlayer::UpdateChipsBoxInfo(answer->chips_box);
  LocalPlayer::UpdateBalance(answer->balance);
  RedPacket packet;
  packet.chips = shown;
  if (ui) ui->ShowCommonReward(packet);
}

void Piggy::Close() {
  if (loading) return;
  UIManager::Back(true);
}
