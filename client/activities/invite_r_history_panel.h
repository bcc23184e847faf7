// InviteRHistoryPanel: the commission history (what each invitee's videos earned) and the
// withdrawal history, one tab each, drawn from the controller's last answers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/activities/invite_list.h"
#include "client/net/wire/records.h"
#include "client/ui/ui_base.h"

namespace Com::Invite {

class InviteController;

class InviteRHistoryPanel : public engine::Behaviour<InviteRHistoryPanel, UIBase> {
 public:
  static constexpr float kRowHeight = 150;
  static constexpr const char* kAnonymous = "匿名用户";
  glm::vec4 lightBlue{0.35f, 0.67f, 0.95f, 1};
  glm::vec4 pink{1.0f, 0.28f, 0.52f, 1};
  glm::vec4 green{0.2f, 0.7f, 0.35f, 1};

  bool isRedeem = false;

  void Awake() override;
  void OnShow(const std::any& data) override;
  void SelectTab(bool redeem);
  void Draw();
  static std::string StatusText(int32_t status);
  // Only the commission entries that came from videos are listed.
  static std::vector<std::shared_ptr<InviteCHistory>> AdEntries(const std::shared_ptr<InviteCHistoryBean>& history);
  // The sum of the withdrawals' yuan.
  static float Total(const std::shared_ptr<InviteRHistoryBean>& history);

  InviteList redeemList;
  InviteList payList;

 private:
  engine::Ref<InviteController> controller_;
};

}  // namespace Com::Invite
