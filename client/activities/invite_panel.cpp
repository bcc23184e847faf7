/*
 * Draws the invitation task page and sends its reward claims. OnEnable first draws the data the
 * controller already holds, then asks for fresh data, and both go through OnInfo, which redraws
 * the money, the friends, the small tasks and the large task. Claims go out through the
 * controller, with a flag that stays set until one of the two callbacks clears it. A successful
 * claim leads to the withdrawal confirmation page.
 */
#include "client/activities/invite_panel.h"

#include <algorithm>
#include <cmath>

#include "client/activities/invite_page.h"
#include "client/net/image_downloader.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"

namespace Com::Invite {

namespace {
constexpr const char* kLarge = "top/large_task";
constexpr const char* kSmallKeys[] = {"1", "2", "3", "4"};
}  // namespace

// Turns a count and a target into what the large task displays. For 7 of 10 the text is 7/10, 3
// are left and the bar is 0.7 * 420 = 294 wide. For 12 of 10 the count is capped to 10, so the
// text is 10/10, none are left and the bar stops at its full 420.
InvitePanel::LargeTaskView InvitePanel::LargeTask(int32_t successes, float target) {
  LargeTaskView view;
  view.target = static_cast<int32_t>(target);
  view.successes = std::min(successes, view.target);
  view.left = std::max(0, static_cast<int32_t>(std::ceil(target)) - view.successes);
  // A task without a target has nothing to measure against: an empty bar, not a division by 0.
  view.barWidth = view.target > 0 ? static_cast<float>(view.successes) / view.target * kBarWidth : 0.0f;
  view.process = FormatUtils::Format("{0}/{1}", view.successes, view.target);
  view.desc = FormatUtils::Format("再邀请<color=#FF0000>{0}</color>名赚友即可获得现金奖励", view.left);
  return view;
}

// A target of 2.5 needs 3 invitees: 2 do not reach it, 3 do.
bool InvitePanel::Reaches(int32_t successes, float target) { return successes >= static_cast<int32_t>(std::ceil(target)); }

void InvitePanel::Awake() {
  engine::GameObject* go = gameObject();
  controller_ = engine::Ref<InviteController>(page::ControllerOf(go));
  engine::Ref<InvitePanel> self(this);
  for (int i = 1; i <= kSlots; ++i) {
    page::Click(go, "mid/invite_item_" + std::to_string(i) + "/btn_invite", [] { UIManager::Instance()->ShowInviteShare(); });
  }
  page::Click(go, "bottom/tab1", [self] {
    // Tapping the tab that is already open does nothing.
    if (self && self->tab != 0) self->SelectTab(0);
  });
  page::Click(go, "bottom/tab2", [self] {
    if (self && self->tab != 1) self->SelectTab(1);
  });
  page::Click(go, "top/btn_back", [] { UIManager::Back(true); });
  page::Click(go, "top/btn_help", [] { UIManager::Instance()->ShowInviteHelp(); });
  page::Click(go, "mid/btn_redeem", [] { UIManager::Instance()->ShowInviteRedeem(); });
  page::Click(go, "mid/btn_history", [] { UIManager::Instance()->ShowInviteRHistory(false); });
  page::Click(go, "top/large_task/btn_invite_now", [] { UIManager::Instance()->ShowInviteShare(); });
  page::Click(go, "top/large_task/btn_redeem_now", [self] {
    if (self) self->ClaimLarge();
  });
  for (const char* key : kSmallKeys) {
    // Each button's closure keeps its own copy of the key, which says which task to claim.
    const std::string k = key;
    page::Click(go, "bottom/list_yqtx/Item_" + k + "/btn_redeem", [self, k] {
      if (self) self->ClaimSmall(k);
    });
  }
  friends.Attach(page::Find(go, "bottom/list_zytc/ScrollView"), "Item", kRowHeight);
}

void InvitePanel::OnEnable() {
  // The pulse loops forever, so it is started once per panel; starting it on each activation would
  // pile up tweens on the same scale. The flag is set only when the button is found, so a missing
  // one is looked for again next time.
  if (!pulsing_) {
    if (engine::GameObject* button = page::Find(gameObject(), "top/large_task/btn_invite_now")) {
      pulsing_ = true;
      engine::Tweens::Scale(button->transform(), 1.1f, 0.4f)
          .SetLoops(-1, engine::LoopType::Yoyo)
          .SetUpdate(engine::TimeKind::Unscaled);
    }
  }
  if (!controller_) return;
  controller_->UpdateConfig();
  // Drawing the held data at once avoids waiting for the fetch, whose answer then draws the page
  // again.
  if (controller_->data) OnInfo(controller_->data);
  engine::Ref<InvitePanel> self(this);
  controller_->FetchInviteInfo([self](std::shared_ptr<InviteInfoBean> info) {
    if (self) self->OnInfo(std::move(info));
  });
  // `tab` starts at -1, so the first activation selects the tasks tab too, and a later one returns
  // to it from the friends tab.
  if (tab != 0) SelectTab(0);
}

void InvitePanel::SelectTab(int index) {
  tab = index;
  page::Show(gameObject(), "bottom/list_yqtx", index == 0);
  page::Show(gameObject(), "bottom/list_zytc", index == 1);
}

// Only the money is taken from `info`, with 0 when it is missing. The draws below read the
// controller's data, which must be up to date before this is called.
void InvitePanel::OnInfo(std::shared_ptr<InviteInfoBean> info) {
  const float cash = info && info->custom_invite ? info->custom_invite->invite_cash : 0.0f;
  page::SetText(gameObject(), "mid/text_money", page::Vouchers(cash));
  page::SetText(gameObject(), "mid/text_rmb", page::AboutYuan(cash));
  DrawFriends();
  DrawSmallTasks();
  DrawLargeTask();
}

void InvitePanel::DrawFriends() {
  if (!controller_) return;
  std::vector<std::shared_ptr<InviteFriendsBean>> rows;
  if (controller_->data && controller_->data->custom_invite && controller_->data->custom_invite->invites) {
    for (const auto& f : *controller_->data->custom_invite->invites) {
      // Null entries are dropped here, because the code below dereferences the rows without a
      // test.
      if (f) rows.push_back(f);
    }
  }
  // Friends with `active` 1 move to the front and each group keeps its order: A0, B1, C0, D1
  // becomes B, D, A, C. The slots below take their friends from the front of this list.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->active == 1 && b->active != 1; });
  // The table asks for rows while scrolling, long after this method has returned, so the closure
  // holds its own copy of them.
  friends.Show(static_cast<int>(rows.size()), [rows](engine::GameObject* cell, int i) {
    const InviteFriendsBean& row = *rows[static_cast<size_t>(i)];
    page::SetText(cell, "text_num", std::to_string(i + 1));
    // Escaping makes markup in a nickname show as plain text.
    page::SetText(cell, "text_name", engine::RichText::Escape(row.nickname));
    const bool active = row.active == 1;
    // Both states are set for each row, since a recycled cell may come from a friend in the other
    // state.
    page::Show(cell, "obj_active", active);
    page::Show(cell, "not_active", !active);
    if (active) {
      page::SetText(cell, "obj_active/text_txj", NumberFormat::Fixed(static_cast<double>(row.reward_money), 3));
      page::SetText(cell, "obj_active/text_ljtx", FormatUtils::Format("{0}次", row.assist));
    } else {
      page::SetText(cell, "not_active", FormatUtils::Format("激活进度：{0}/{1}", row.progress, row.target));
    }
  });
  const int32_t successes = controller_->data && controller_->data->custom_invite ? controller_->data->custom_invite->invite_success : 0;
  // The smallest of three limits wins: 8 friends and 3 successes fill 3 slots, 8 friends and 7
  // successes fill 5. A negative count is raised to 0.
  const int shown = std::min({static_cast<int>(rows.size()), std::max(0, successes), kSlots});
  for (int i = 0; i < shown; ++i) {
    engine::GameObject* slot = page::Find(gameObject(), "mid/invite_item_" + std::to_string(i + 1));
    page::Show(slot, "btn_invite", false);
    page::Show(slot, "img_avatar", true);
    if (auto* avatar = page::Get<engine::Image>(slot, "img_avatar"); avatar && !rows[static_cast<size_t>(i)]->headimgurl.empty()) {
      ImageDownloader::Load(avatar, rows[static_cast<size_t>(i)]->headimgurl, 112.0f, 112.0f);
    }
    page::SetText(slot, "text_desc", rows[static_cast<size_t>(i)]->nickname);
  }
}

void InvitePanel::DrawSmallTasks() {
  const auto record = controller_ && controller_->data ? controller_->data->custom_invite : nullptr;
  for (const char* key : kSmallKeys) {
    const auto task = controller_ ? controller_->GetSmallTaskConfigByKey(key) : nullptr;
    engine::GameObject* slot = page::Find(gameObject(), std::string("bottom/list_yqtx/Item_") + key);
    // A key without a configured task hides its item.
    UITool::SetActive(slot, task != nullptr);
    if (!task) continue;
    page::SetText(slot, "text_title", "拥有赚友" + NumberFormat::Fixed(static_cast<double>(task->target), 0) + "人");
    page::SetText(slot, "text_amount", NumberFormat::Fixed(static_cast<double>(task->reward), 1) + "元");
    bool claimed = false;
    if (record && record->task_claim_small) {
      // A task counts as claimed when its key is present with a value other than 0; a missing key
      // or record means unclaimed.
      auto it = record->task_claim_small->find(key);
      claimed = it != record->task_claim_small->end() && it->second != 0;
    }
    // The redeem button does not wait for the target to be met; ClaimSmall checks that on the tap
    // and answers with a toast.
    page::Show(slot, "btn_redeem", !claimed);
    page::Show(slot, "btn_no", claimed);
  }
}

void InvitePanel::DrawLargeTask() {
  engine::GameObject* block = page::Find(gameObject(), kLarge);
  const auto task = controller_ ? controller_->GetLargeTaskConfig() : nullptr;
  // Without a controller `task` is null, so the first test also protects the reads of
  // `controller_->data`. On this return the block stays as it was.
  if (!task || !controller_->data || !controller_->data->custom_invite) return;
  // The shared record keeps its own count: the small tasks read it after this.
  const LargeTaskView view = LargeTask(controller_->data->custom_invite->invite_success, task->target);
  page::SetText(block, "text_reward", FormatUtils::Format("{0}元", task->reward));
  page::SetText(block, "text_invite_process", view.process);
  page::SetText(block, "text_desc", view.desc);
  if (auto* bar = page::Get<engine::RectTransform>(block, "image_bar")) bar->SetSizeDelta({view.barWidth, kBarHeight});
  // A status of 1 hides the whole block. Otherwise one of the two buttons shows: invite while
  // invitees are missing, redeem once none are.
  UITool::SetActive(block, controller_->GetLargeTaskStatus() != 1);
  page::Show(block, "btn_invite_now", view.left > 0);
  page::Show(block, "btn_redeem_now", view.left <= 0);
}

void InvitePanel::ClaimSmall(const std::string& key) {
  if (loading || !controller_) return;
  const auto task = controller_->GetSmallTaskConfigByKey(key);
  const int32_t successes = controller_->data && controller_->data->custom_invite ? controller_->data->custom_invite->invite_success : 0;
  // A missing task is answered with the same toast as an unmet target, and no request is sent.
  if (!task || !Reaches(successes, task->target)) {
    Toast::Message(kNotDue);
    return;
  }
  // Set before the request goes out, so a second tap is ignored. Both callbacks must clear it, or
  // the page would accept no further claim.
  loading = true;
  engine::Ref<InvitePanel> self(this);
  controller_->InviteSmallTask(
      key,
      [self](float reward) {
        if (!self) return;
        self->loading = false;
        UIManager::Instance()->ShowInviteRSuccess(reward);
      },
      [self] {
        if (self) self->loading = false;
      });
  // The ad is requested right after the claim is sent, without waiting for its result.
  ShowInterstitial("104", true);
}

void InvitePanel::ClaimLarge() {
  // A small claim still under way holds this one back as well. There is no check of the target
  // here; DrawLargeTask offers the button only when no invitees are missing.
  if (loading || largeLoading || !controller_) return;
  largeLoading = true;
  engine::Ref<InvitePanel> self(this);
  controller_->InviteLargeTask(
      [self](float reward) {
        if (!self) return;
        self->largeLoading = false;
        UIManager::Instance()->ShowInviteRSuccess(reward);
      },
      [self] {
        if (self) self->largeLoading = false;
      });
  ShowInterstitial("105", true);
}

}  // namespace Com::Invite
