/*
 * Fills the reward panel from the packet it is opened with and plays out the multiplier. OnShow
 * takes the packet, lets Refresh write the texts, then asks for a native ad and lifts the panel if
 * one shows. With a multiplier above 1, Refresh starts from the divided amount and the badge's
 * sequence writes the full one at its end. Close hides the ad before going back.
 */
#include "client/rewards/common_reward.h"

#include <string>

#include "client/ads/advertising_manager.h"
#include "client/rewards/red_packet_reward.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

void CommonReward::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(rect);
  map.Remap(balance);
  map.Remap(desc);
  map.Remap(multi);
  map.Remap(closeButton);
  // A clone has to attach its own Close listener, so its Awake must not return early.
  listening_ = false;
}

void CommonReward::Awake() {
  if (listening_) return;
  listening_ = true;
  if (closeButton) closeButton->onClick.AddListener(this, &CommonReward::Close);
}

void CommonReward::OnShow(const std::any& data) {
  UIBase::OnShow(data);
  packet = RedPacket::From(data, packet);
  Refresh();
  const bool lifted = AdvertisingManager::Instance()->ShowNative(kNativeType, this);
  // Set in both cases, so a lift left by an earlier show drops back to 0.
  if (engine::RectTransform* moving = GetAniRectTransform()) {
    moving->SetAnchoredPosition(glm::vec2(moving->anchoredPosition().x, lifted ? kNativeLift : 0.0f));
  }
}

void CommonReward::Refresh() {
  const bool multiplied = packet.multiple > 1.0f;
  const std::string full = std::to_string(packet.chips);
  if (balance) {
    // chips already includes the multiplier: 250 chips at 2.0 show 125 first, with any fraction
    // cut off.
    const int64_t shown =
        multiplied ? static_cast<int64_t>(static_cast<double>(packet.chips) / packet.multiple) : packet.chips;
    balance->SetText(std::to_string(shown));
  }
  if (desc) desc->SetText(RedPacketReward::BalanceLine());
  if (rect) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect.Get());
  if (!multi) return;
  engine::Transform* badge = multi->transform();
  // A flight left from an earlier show would otherwise end by writing that show's amount.
  engine::Tweens::Kill(badge);
  multi->gameObject()->SetActive(multiplied);
  if (!multiplied) return;
  const float length = static_cast<float>(full.size());
  // The start moves right by 30 per digit, so "250" puts the badge at 270.
  badge->SetLocalPosition(glm::vec3(30.0f * length + 180.0f, 93.0f, 0.0f));
  badge->SetLocalScale(glm::vec3(1));
  const float landX = balance ? balance->transform()->localPosition().x + 100.0f : 100.0f;
  engine::Ref<CommonReward> self(this);
  // Both scalings together last 0.4 s, like the move inserted at 0, so the badge lands as its
  // pulse ends.
  engine::Tweens::Sequence()
      .Append(engine::Tweens::Scale(badge, 1.25f, 0.2f))
      .Append(engine::Tweens::Scale(badge, 1.0f, 0.2f))
      .Insert(0.0f, engine::Tweens::LocalMoveX(badge, landX, 0.4f))
      .OnComplete([self, full]() {
        CommonReward* panel = self.Get();
        if (panel == nullptr) return;
        if (panel->multi) panel->multi->gameObject()->SetActive(false);
        if (panel->balance) panel->balance->SetText(full);
      })
      .SetDelay(kBadgeDelay)
      .SetUpdate(engine::TimeKind::Unscaled)
      .SetTarget(badge);
}

void CommonReward::OnShowAnimatorFinished() {
  if (packet.pop) return;
  UIBase::OnShowAnimatorFinished();
}

void CommonReward::Close() {
  AdvertisingManager::Instance()->HideNative();
  UIManager::Back(true);
}
