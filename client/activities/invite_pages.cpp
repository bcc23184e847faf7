/*
 * Wires up three small invitation pages, mostly buttons that go back or lead on to sharing. The
 * withdrawal page also prints the amount passed to OnShow and has the controller renew the
 * histories.
 */
#include "client/activities/invite_pages.h"

#include "client/activities/invite_page.h"
#include "client/ui/ui_manager.h"

namespace Com::Invite {

void InviteRSuccessPanel::Awake() {
  engine::GameObject* go = gameObject();
  controller_ = engine::Ref<InviteController>(page::ControllerOf(go));
  page::Click(go, "Bg/btn_invite", [] {
    // Going back comes first, so that it applies to this page and not to the share page opened
    // next.
    UIManager::Back(true);
    UIManager::Instance()->ShowInviteShare();
  });
  page::Click(go, "Bg/btn_close", [] { UIManager::Back(true); });
}

void InviteRSuccessPanel::OnShow(const std::any& data) {
  // The cast gives null unless the data holds exactly a float; a double or an empty value shows as
  // 0.0.
  const float* amount = std::any_cast<float>(&data);
  page::SetText(gameObject(), "Bg/text_amount",
                "成功提现" + NumberFormat::Fixed(static_cast<double>(amount ? *amount : 0.0f), 1) + "元");
  if (!controller_) return;
  // The history page draws what the controller holds, so fetching here lets it show the new
  // withdrawal. No callback is needed, as nothing on this page depends on the answers.
  controller_->InviteRHistory(nullptr);
  controller_->InviteCHistory(nullptr);
}

void InviteTipsPanel::Awake() {
  page::Click(gameObject(), "Content/btn_invite", [] {
    UIManager::Back(true);
    UIManager::Instance()->ShowInviteShare();
  });
  page::Click(gameObject(), "Content/btn_close", [] { UIManager::Back(true); });
}

void InviteHelpPanel::Awake() { page::Click(gameObject(), "Bg/top/btn_close", [] { UIManager::Back(true); }); }

}  // namespace Com::Invite
