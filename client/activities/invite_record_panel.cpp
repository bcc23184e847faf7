/*
 * Lists invited friends in two tabs, those who count as successful and those still waiting, from
 * the lists the InviteController holds. Awake finds the controller, wires the tabs and attaches
 * the list view, so it must run before a tab is selected. OnShow picks the tab, and SelectTab
 * takes the rows and gives the list a callback that fills each cell. Nothing is fetched here, so
 * the rows are those held when the tab was selected.
 */
#include "client/activities/invite_record_panel.h"

#include "client/activities/invite_page.h"
#include "client/net/image_downloader.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/rich_text.h"

namespace Com::Invite {

void InviteRecordPanel::Awake() {
  engine::GameObject* go = gameObject();
  controller_ = engine::Ref<InviteController>(page::ControllerOf(go));
  engine::Ref<InviteRecordPanel> self(this);
  page::Click(go, "Bg/list_bg/tab1", [self] {
    // A click that arrives after the panel has gone finds the reference empty and does nothing.
    if (self) self->SelectTab(true);
  });
  page::Click(go, "Bg/list_bg/tab2", [self] {
    if (self) self->SelectTab(false);
  });
  page::Click(go, "Bg/top/btn_close", [] { UIManager::Back(true); });
  list.Attach(page::Find(go, "Bg/list_bg/Scroll"), "Item", kRowHeight);
}

void InviteRecordPanel::OnShow(const std::any& data) {
  const bool* success = std::any_cast<bool>(&data);
  // Without a bool in the data the panel opens on the successful friends.
  SelectTab(success == nullptr || *success);
}

void InviteRecordPanel::SelectTab(bool success) {
  isSuccess = success;
  engine::GameObject* go = gameObject();
  // This is a copy, which the cell callback keeps, so its indexes still fit if the controller's
  // lists change later. Without a controller it is empty: the header reads 0 and the empty picture
  // shows.
  const auto rows = controller_ ? (success ? controller_->invite_success : controller_->invite_ing)
                                : std::vector<std::shared_ptr<InviteFriendsBean>>{};
  page::SetText(go, "Bg/list_bg/text_header",
                FormatUtils::Format(success ? "有效好友：<color=#FF4784>{0}人</color>" : "等待激活：<color=#FF4784>{0}人</color>",
                                    static_cast<int64_t>(rows.size())));
  engine::Ref<InviteRecordPanel> self(this);
  list.Show(static_cast<int>(rows.size()), [self, rows, success](engine::GameObject* cell, int i) {
    if (!self) return;
    const InviteFriendsBean& row = *rows[static_cast<size_t>(i)];
    page::SetText(cell, "text_name", engine::RichText::Escape(row.nickname));
    if (auto* avatar = page::Get<engine::Image>(cell, "image_avatar"); avatar && !row.headimgurl.empty()) {
      ImageDownloader::Load(avatar, row.headimgurl, 120.0f, 120.0f);
    }
    // Both tabs share one cell layout, so each fill sets all three parts, whichever tab the cell
    // served before.
    page::Show(cell, "today", success);
    page::Show(cell, "total", success);
    page::Show(cell, "text_status", !success);
    if (success) {
      page::SetText(cell, "text_times", FormatUtils::Format("贡献:{0}次", row.assist));
      page::SetText(cell, "today/text_amount", page::Vouchers(row.daily_reward_money));
      page::SetText(cell, "total/text_amount", page::Vouchers(row.reward_money));
      return;
    }
    page::SetText(cell, "text_times", InviteController::ConvertUtcTime2LocalTime(row.created_at));
    if (auto* status = page::Get<engine::Text>(cell, "text_status")) {
      // A waiting friend either has not registered or has registered but not yet withdrawn; word
      // and colour follow the same flag.
      status->SetText(row.not_register ? "未注册" : "未提现");
      status->SetColor(row.not_register ? self->notRegisteredColor : self->pendingColor);
    }
  });
  page::Show(go, "Bg/list_bg/image_empty", rows.empty());
}

}  // namespace Com::Invite
