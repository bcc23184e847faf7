// InviteRecordPanel: the invitees, counted ones on one tab and pending ones on the other.
#pragma once

#include <string>

#include "client/activities/invite_list.h"
#include "client/ui/ui_base.h"

namespace Com::Invite {

class InviteController;

class InviteRecordPanel : public engine::Behaviour<InviteRecordPanel, UIBase> {
 public:
  static constexpr float kRowHeight = 150;
  glm::vec4 notRegisteredColor{0.6f, 0.6f, 0.6f, 1};
  glm::vec4 pendingColor{1.0f, 0.28f, 0.52f, 1};

  bool isSuccess = true;
  InviteList list;

  void Awake() override;
  void OnShow(const std::any& data) override;
  void SelectTab(bool success);

 private:
  engine::Ref<InviteController> controller_;
};

}  // namespace Com::Invite
