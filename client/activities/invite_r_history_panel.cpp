/*
 * Draws the withdrawal and commission histories from what the controller holds and switches
 * between the two lists. Awake attaches both lists to their scroll views, which must happen before
 * Draw can fill them. OnShow draws both lists and then picks the tab, so changing tabs only
 * toggles visibility. Nothing is fetched here, so answers that arrive later appear at the next
 * Draw.
 */
#include "client/activities/invite_r_history_panel.h"

#include <cmath>

#include "client/activities/invite_page.h"
#include "client/net/image_downloader.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/rich_text.h"

namespace Com::Invite {

namespace {
constexpr const char* kRedeem = "Bg/list_bg/redeem_list";
constexpr const char* kPay = "Bg/list_bg/pay_list";
}  // namespace

void InviteRHistoryPanel::Awake() {
  engine::GameObject* go = gameObject();
  controller_ = engine::Ref<InviteController>(page::ControllerOf(go));
  engine::Ref<InviteRHistoryPanel> self(this);
  page::Click(go, "Bg/list_bg/tab1", [self] {
    if (self) self->SelectTab(false);
  });
  page::Click(go, "Bg/list_bg/tab2", [self] {
    if (self) self->SelectTab(true);
  });
  page::Click(go, "Bg/top/btn_close", [] { UIManager::Back(true); });
  redeemList.Attach(page::Find(go, std::string(kRedeem) + "/Scroll"), "Item", kRowHeight);
  payList.Attach(page::Find(go, std::string(kPay) + "/Scroll"), "Item", kRowHeight);
}

void InviteRHistoryPanel::OnShow(const std::any& data) {
  // The withdrawal tab opens only for a bool that is true; false, another type or no data opens
  // the commission tab.
  const bool* redeem = std::any_cast<bool>(&data);
  Draw();
  SelectTab(redeem != nullptr && *redeem);
}

void InviteRHistoryPanel::SelectTab(bool redeem) {
  isRedeem = redeem;
  page::Show(gameObject(), kRedeem, redeem);
  page::Show(gameObject(), kPay, !redeem);
}

// Only 3 and 4 are final here; any other value, an unknown one included, reads as still in
// progress.
std::string InviteRHistoryPanel::StatusText(int32_t status) {
  if (status == 3) return "已到账";
  if (status == 4) return "提现失败";
  return "提现中";
}

std::vector<std::shared_ptr<InviteCHistory>> InviteRHistoryPanel::AdEntries(
    const std::shared_ptr<InviteCHistoryBean>& history) {
  std::vector<std::shared_ptr<InviteCHistory>> out;
  if (!history || !history->custom_invite_cash_history) return out;
  for (const auto& entry : *history->custom_invite_cash_history) {
    // Null entries are left out too, so the row drawing can dereference each one.
    if (entry && entry->type == "ad") out.push_back(entry);
  }
  return out;
}

// Null rows are skipped, and a missing history or list gives 0.
float InviteRHistoryPanel::Total(const std::shared_ptr<InviteRHistoryBean>& history) {
  float sum = 0;
  if (!history || !history->custom_invite_redeem_history) return sum;
  for (const auto& row : *history->custom_invite_redeem_history) {
    if (row) sum += row->money;
  }
  return sum;
}

void InviteRHistoryPanel::Draw() {
  engine::GameObject* go = gameObject();
  const auto redeems = controller_ ? controller_->redeemHistory : nullptr;
  std::vector<std::shared_ptr<InviteRHistory>> rows;
  if (redeems && redeems->custom_invite_redeem_history) {
    for (const auto& row : *redeems->custom_invite_redeem_history) {
      if (row) rows.push_back(row);
    }
  }
  engine::Ref<InviteRHistoryPanel> self(this);
  // The closure copies `rows` because cells are drawn later, during scrolling. It also needs the
  // panel itself for the colors and draws nothing once that is gone.
  redeemList.Show(static_cast<int>(rows.size()), [self, rows](engine::GameObject* cell, int i) {
    if (!self) return;
    const InviteRHistory& row = *rows[static_cast<size_t>(i)];
    page::SetText(cell, "text_name", FormatUtils::Format("{0}元-提现至微信", row.money));
    page::SetText(cell, "text_time", InviteController::ConvertUtcTime2LocalTime(row.created_at));
    // Withdrawals are shown as vouchers taken away: 0.3 yuan reads -3000.
    page::SetText(cell, "amount/text_amount", "-" + page::PlainVouchers(row.money));
    if (auto* desc = page::Get<engine::Text>(cell, "text_desc")) {
      desc->SetText(StatusText(row.status));
      // The colors test the same codes as StatusText, so a new status has to be added in both
      // places.
      desc->SetColor(row.status == 3 ? self->lightBlue : row.status == 4 ? self->pink : self->green);
    }
  });
  page::Show(go, std::string(kRedeem) + "/image_empty", rows.empty());
  page::SetText(go, std::string(kRedeem) + "/total/text_total",
                FormatUtils::Format("累计提现:<color=#995800>{0}元</color>", Total(redeems)));

  const auto entries = AdEntries(controller_ ? controller_->cashHistory : nullptr);
  // The commission rows look up their friend when they are drawn, so they hold a Ref that can be
  // tested if the controller has gone by then.
  engine::Ref<InviteController> controller = controller_;
  payList.Show(static_cast<int>(entries.size()), [controller, entries](engine::GameObject* cell, int i) {
    const InviteCHistory& entry = *entries[static_cast<size_t>(i)];
    page::SetText(cell, "text_time", InviteController::ConvertUtcTime2LocalTime(entry.created_at));
    const auto guest = controller ? controller->GetFriendsNameByID(entry.guest) : nullptr;
    // A guest who is not found is shown under the anonymous name.
    page::SetText(cell, "text_name", guest ? engine::RichText::Escape(guest->nickname) : kAnonymous);
    if (auto* avatar = page::Get<engine::Image>(cell, "image_avatar"); avatar && guest && !guest->headimgurl.empty()) {
      ImageDownloader::Load(avatar, guest->headimgurl, 120.0f, 120.0f);
    }
    // The sign is dropped because a plus is put in front: an amount of -0.05 reads +500.
    page::SetText(cell, "today/text_amount", "+" + page::PlainVouchers(std::fabs(entry.amount)));
  });
  page::Show(go, std::string(kPay) + "/image_empty", entries.empty());
  // This total is the controller's figure for today, not a sum of the rows listed above, and it is
  // 0 without a controller.
  page::SetText(go, std::string(kPay) + "/total/text_total", page::PlainVouchers(controller_ ? controller_->GetTodayReward() : 0.0f));
}

}  // namespace Com::Invite
