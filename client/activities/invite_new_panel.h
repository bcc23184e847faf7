// InviteNewPanel: the invitation main page: the commission balance, the counts of counted and
// pending invitees, a ticker of made-up withdrawals, and the ways to the other pages.
#pragma once

#include <memory>
#include <string>

#include "client/net/wire/records.h"
#include "client/ui/ui_base.h"
#include "engine/tween/sequence.h"

namespace engine {
class Text;
}

namespace Com::Invite {

class InviteController;

class InviteNewPanel : public engine::Behaviour<InviteNewPanel, UIBase> {
 public:
  static constexpr const char* kFirstEnterKey = "is_first_enter";
  static constexpr float kTickerSeconds = 60.0f;

  void Awake() override;
  void OnEnable() override;
  void OnShow(const std::any& data) override;
  void OnFetchInfo(std::shared_ptr<InviteInfoBean> info);
  // One line of the ticker, at Unix second `now`.
  static std::string TickerText(int64_t now);

  engine::Ref<engine::Text> tickerText;

 private:
  InviteController* controller() const;
  engine::Ref<InviteController> controller_;
  engine::Sequence ticker_;
};

}  // namespace Com::Invite
