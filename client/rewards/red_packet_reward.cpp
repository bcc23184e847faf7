/*
 * Shows what an opened packet paid, together with a native ad. OnShow takes the packet, fills the
 * widgets, then asks for the ad and places the panel according to whether it was shown. OnClose
 * hides the ad before leaving.
 */
#include "client/rewards/red_packet_reward.h"

#include "client/ads/advertising_manager.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

// Ten thousand chips make one yuan: 12345 chips are 1.2345 before formatting.
std::string RedPacketReward::BalanceLine() {
  return "当前余额：约" + FormatUtils::FormatF2(static_cast<float>(LocalPlayer::GetChips()) / 10000.0f) + "元";
}

void RedPacketReward::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(rect);
  map.Remap(balance);
  map.Remap(desc);
  map.Remap(titleText);
  map.Remap(bg);
  map.Remap(claimImg);
  map.Remap(claimText);
  map.Remap(tips);
  map.Remap(claimButton);
  listening_ = false;
}

void RedPacketReward::Awake() {
  if (listening_) return;
  listening_ = true;
  if (claimButton) claimButton->onClick.AddListener(this, &RedPacketReward::OnClose);
}

void RedPacketReward::OnShow(const std::any& data) {
  packet = RedPacket::From(data, packet);
  Refresh();
  if (tips) {
    // The tip appears once: showing it sets the guide mark that hides it on later shows.
    const bool first = !Player::IsGuide(kTipGuide);
    tips->SetActive(first);
    if (first) Player::SetGuide(kTipGuide);
  }
  UIBase::OnShow(data);
  const bool lifted = AdvertisingManager::Instance()->ShowNative(NativeType(), this);
  // The height changes and x is kept. With an ad the panel is placed at NativeLift, 340 here and
  // 350 in LifeRedPacketPanel; without one it returns to 0.
  if (engine::RectTransform* moving = GetAniRectTransform()) {
    moving->SetAnchoredPosition(glm::vec2(moving->anchoredPosition().x, lifted ? NativeLift() : 0.0f));
  }
}

void RedPacketReward::Refresh() {
  if (bg) bg->SetSprite(packet.big ? golden : normal);
  if (titleText) titleText->SetText(packet.title);
  if (balance) balance->SetText(std::to_string(packet.chips));
  if (desc) desc->SetText(BalanceLine());
  if (claimImg) claimImg->SetSprite(packet.big ? btnGolden : btnNormal);
  if (claimText) {
    if (auto* outline = claimText->GetComponent<engine::Outline>()) {
      outline->SetEffectColor(packet.big ? RedPacket::Colour(153, 15, 61) : RedPacket::Colour(0, 122, 16));
    }
  }
  // The new texts can change sizes, so the layout is rebuilt at once rather than on a later pass.
  if (rect) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect.Get());
}

void RedPacketReward::OnShowAnimatorFinished() {
  if (packet.pop) return;
  UIBase::OnShowAnimatorFinished();
}

void RedPacketReward::OnClose() {
  AdvertisingManager::Instance()->HideNative();
  // A callback returning true replaces the normal way back.
  if (!packet.callback || !packet.callback()) UIManager::Back(true);
}
