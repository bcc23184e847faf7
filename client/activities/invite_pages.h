// The small invitation pages: the withdrawal confirmation, the invite prompt and the rules.
#pragma once

#include "client/ui/ui_base.h"

namespace Com::Invite {

class InviteController;

// InviteRSuccessPanel: "成功提现{0}元" after a withdrawal; both histories are fetched again.
class InviteRSuccessPanel : public engine::Behaviour<InviteRSuccessPanel, UIBase> {
 public:
  void Awake() override;
  void OnShow(const std::any& data) override;

 private:
  engine::Ref<InviteController> controller_;
};

// InviteTipsPanel: the prompt to invite, opened from the HUD's login pop-ups.
class InviteTipsPanel : public engine::Behaviour<InviteTipsPanel, UIBase> {
 public:
  void Awake() override;
};

// InviteHelpPanel: the rules.
class InviteHelpPanel : public engine::Behaviour<InviteHelpPanel, UIBase> {
 public:
  void Awake() override;
};

}  // namespace Com::Invite
