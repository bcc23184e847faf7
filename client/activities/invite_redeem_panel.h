// InviteRedeemPanel: withdrawing the commission in the configured tiers, one selected at a
// time; each tier has its chances of the day.
#pragma once

#include <string>

#include "client/ads/ui_ad_base.h"

namespace Com::Invite {

class InviteController;

class InviteRedeemPanel : public engine::Behaviour<InviteRedeemPanel, UIAdBase> {
 public:
  static constexpr int kSlots = 6;
  static constexpr const char* kChooseTier = "请选择提现金额";
  static constexpr const char* kNoChance = "已达当日最大提现次数，\n请明日再来提现";
  static constexpr const char* kTooLittle = "提成金不足，\n请和好友多多努力";
  static inline const glm::vec4 kRed{254 / 255.0f, 30 / 255.0f, 104 / 255.0f, 1};

  std::string selectedSprite = "invite_mode_on";
  std::string plainSprite = "invite_mode_off";
  int selected = -1;  // 1-based slot, -1 for none
  bool loading = false;

  void Awake() override;
  void OnShow(const std::any& data) override;
  bool Block() override { return loading; }
  void Redraw();
  void OnSlot(int slot);
  // The refusal for a tier, or the empty text when it may be withdrawn.
  std::string Refusal() const;
  void Redeem();

 private:
  void Paint(int slot, bool on);
  engine::Ref<InviteController> controller_;
  bool drawn_ = false;
};

}  // namespace Com::Invite
