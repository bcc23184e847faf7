// The explorer's visit to the invitation pages: the main page (which fetches the record and
// both histories), the share page (the invitation address, copied to the clipboard), and the
// task page's and withdrawal page's claims whenever the record says they are due.
#include <cmath>
#include <memory>

#include "client/activities/invite_controller.h"
#include "client/activities/invite_panel.h"
#include "client/activities/invite_redeem_panel.h"
#include "client/activities/invite_share_panel.h"
#include "client/app/explorer.h"
#include "client/net/api_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"

namespace {
constexpr double kSeconds = 40.0;
}

void Explorer::Invite() {
  using namespace Com::Invite;
  UIManager* ui = UIManager::Instance();
  InviteController* found = InviteController::Instance();
  if (ui == nullptr || found == nullptr) return;
  // The controller is checked again after each wait, as the game runs on meanwhile and may destroy
  // it.
  engine::Ref<InviteController> controller(found);
  // Each answer of the three fetches the main page makes, counted as it lands.
  int pending = 3;
  ApiManager::InviteInfo([this, &pending, controller](std::shared_ptr<InviteInfoBean> info) {
    // Counted down before the null check, so that a failed answer also ends the wait; only an
    // answer with a record is tallied.
    --pending;
    if (!info) return;
    Count("api/custom_invite/info");
    // This fetch goes straight to the ApiManager, so the record is handed to the controller here;
    // the pages below read it from there.
    if (controller) controller->OnFetchInfo(info);
  });
  controller->InviteRHistory([this, &pending](std::shared_ptr<InviteRHistoryBean> h) {
    --pending;
    if (h) Count("api/custom_invite/redeem_history");
  });
  controller->InviteCHistory([this, &pending](std::shared_ptr<InviteCHistoryBean> h) {
    --pending;
    if (h) Count("api/custom_invite/cash_history");
  });
  if (!step_([&pending] { return pending == 0; }, kSeconds) || !controller) return;
  ui->Clear();
  ui->ShowInvite();
  ui->ShowInviteShare();
  if (auto* share = Panel<InviteSharePanel>(ui, "inviteSharePanel")) {
    share->SelectMode(3);
    share->Share();
  }
  inviteUrl_ = controller->GetInviteUrl();
  ui->Clear();

  // The task page runs while its object is active.
  InvitePanel* tasks = controller->gameObject()->GetComponentInChildren<InvitePanel>(true);
  if (tasks != nullptr) {
    engine::Ref<InvitePanel> page(tasks);
    page->gameObject()->SetActive(true);
    step_([controller] { return !controller || controller->data != nullptr; }, kSeconds);
    // The loop judges all four tasks by this one record, even when a claim gives the controller a
    // newer one. Without a record the success count is 0 and the loop stops at its first pass.
    const auto record = controller ? controller->data : nullptr;
    const int32_t successes = record && record->custom_invite ? record->custom_invite->invite_success : 0;
    for (const char* key : {"1", "2", "3", "4"}) {
      if (!record || !record->custom_invite) break;
      const auto task = controller ? controller->GetSmallTaskConfigByKey(key) : nullptr;
      if (!task || !page || !InvitePanel::Reaches(successes, task->target)) continue;
      const auto& claimed = record->custom_invite->task_claim_small;
      // A missing claim table or a missing key means not yet claimed; any value other than 0 means
      // claimed.
      if (claimed && claimed->count(key) && claimed->at(key) != 0) continue;
      // Read afresh for each task, so that the change made by an earlier claim is not tallied
      // again for this one.
      const auto before = controller->data;
      page->ClaimSmall(key);
      step_([page] { return !page || !page->loading; }, kSeconds);
      if (controller && controller->data != before) Count("api/custom_invite/small_task_claim");
    }
    const auto large = controller ? controller->GetLargeTaskConfig() : nullptr;
    // `large` can be set only if the controller was alive on the line before, so testing it covers
    // the controller as well.
    if (page && large && controller->GetLargeTaskStatus() != 1 && InvitePanel::Reaches(successes, large->target)) {
      const auto before = controller->data;
      page->ClaimLarge();
      // The large claim has its own flag; waiting on `loading`, as the small claims do, would not
      // follow it.
      step_([page] { return !page || !page->largeLoading; }, kSeconds);
      if (controller && controller->data != before) Count("api/custom_invite/large_task_claim");
    }
    if (page) page->gameObject()->SetActive(false);
    if (UIManager* now = UIManager::Instance()) now->Clear();
  }

  auto* redeem = controller ? Panel<InviteRedeemPanel>(ui, "inviteRedeemPanel") : nullptr;
  if (redeem == nullptr) return;
  ui->ShowInviteRedeem();
  engine::Ref<InviteRedeemPanel> page(redeem);
  // A negative index means that no slot is chosen. One has to be picked before Refusal is asked,
  // because an empty refusal is what lets the withdrawal go ahead.
  if (page->selected < 0) page->OnSlot(1);
  if (page->Refusal().empty()) {
    const auto before = controller->data;
    page->Redeem();
    step_([page] { return !page || !page->loading; }, kSeconds);
    if (controller && controller->data != before) Count("api/custom_invite/redeem");
  }
  if (UIManager* now = UIManager::Instance()) now->Clear();
}
