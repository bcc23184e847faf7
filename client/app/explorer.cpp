/*
 * Plays through the features around the levels, one after another, by calling the panels' own
 * handlers. Visit fixes the order: the records are fetched first, because later visits decide from
 * LocalPlayer what is due. A visit typically clears the open panels, shows its own, acts, and
 * hands step_ a condition to run the game until it holds or the time is up. Server paths are
 * counted from answers that brought a record or from a change in the player's data, so a click
 * without effect leaves no count.
 */
#include "client/app/explorer.h"

#include <memory>

#include "client/app/explore_activities.h"
#include "client/app/explore_gifts.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/rewards/sign_in_panel.h"
#include "client/rewards/sign_panel.h"
#include "client/rewards/wheel.h"
#include "client/rewards/wx_cash_panel.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"

namespace {

// An upper bound only; the loop ends sooner once the lives or the next reward run out.
constexpr int kMaxSpins = 20;

}  // namespace

void Explorer::Visit() {
  UIManager* ui = UIManager::Instance();
  // The visits below call the manager without a null check of their own once they have found their
  // panel, so they rely on this one.
  if (ui == nullptr) return;
  Refresh();
  SignIn();
  Spin();
  ClaimStreak();
  VisitCollections();
  Withdraw();
  Invite();
  VisitRank();
  ExploreGifts::Visit(step_, [this](const std::string& path) { Count(path); });
  ExploreActivities(step_, [this](const std::string& path) { Count(path); });
  if (UIManager* now = UIManager::Instance()) now->Clear();
}

// The info paths, as the HUD would ask them on entering the features.
void Explorer::Refresh() {
  // Each callback takes one off before it looks at its answer, so three failed requests end the
  // wait as surely as three good ones.
  int pending = 3;
  ApiManager::SpinInfo([this, &pending](std::shared_ptr<SpinSignBalance> a) {
    --pending;
    if (!a) return;
    Count("api/spin/info");
    LocalPlayer::UpdateSpinInfo(a->spin);
    // This answer carries the streak record too, so two of the requests write it and the one that
    // lands last stays.
    LocalPlayer::UpdateCustomSign(a->custom_sign);
  });
  ApiManager::CustomSignInfo([this, &pending](std::shared_ptr<SpinSignBalance> a) {
    --pending;
    if (!a) return;
    Count("api/custom_sign/info");
    LocalPlayer::UpdateCustomSign(a->custom_sign);
  });
  ApiManager::CashInfo([this, &pending](std::shared_ptr<CashApply> a) {
    --pending;
    if (!a) return;
    Count("api/cash/info");
    LocalPlayer::UpdateCashInfo(a->cash);
  });
  step_([&pending] { return pending == 0; }, kClaimSeconds);
}

void Explorer::SignIn() {
  UIManager* ui = UIManager::Instance();
  auto* panel = Panel<SignInPanel>(ui, "signPanel");
  if (panel == nullptr || LocalPlayer::IsSignToday()) return;
  ui->Clear();
  ui->ShowSign();
  engine::Ref<SignInPanel> ref(panel);
  ref->OnSign();
  // The signed day shows that the claim worked; the second wait lets the panel finish its own work
  // before it is cleared away.
  if (step_([] { return LocalPlayer::IsSignToday(); }, kClaimSeconds)) Count("api/sign/sign");
  step_([ref] { return !ref || !ref->loading; }, kClaimSeconds);
  if (UIManager* now = UIManager::Instance()) now->Clear();
}

void Explorer::Spin() {
  UIManager* ui = UIManager::Instance();
  auto* wheel = Panel<Wheel>(ui, "spinPanel");
  if (wheel == nullptr) return;
  engine::Ref<Wheel> ref(wheel);
  for (int i = 0; i < kMaxSpins && LocalPlayer::GetSpinLife() > 0 && LocalPlayer::GetSpinNextReward() > 0; ++i) {
    const int32_t before = LocalPlayer::GetSpinLife();
    ui->Clear();
    ui->ShowWheel();
    ref->OnWheel();
    // No video came (none ready, or today's allowance spent): leave the wheel for today.
    if (!step_([ref] { return !ref || ref->loading; }, kClaimSeconds)) break;
    if (!step_([ref] { return !ref || !ref->loading; }, kClaimSeconds) || !ref) break;
    // A spin must use up a life: from 3 it has to fall to 2 or lower. If it is still 3, the spin
    // is not counted and the loop stops instead of trying the same thing again.
    if (LocalPlayer::GetSpinLife() >= before) break;
    Count("api/spin/play");
  }
  if (UIManager* now = UIManager::Instance()) now->Clear();
}

void Explorer::ClaimStreak() {
  UIManager* ui = UIManager::Instance();
  auto* panel = Panel<SignPanel>(ui, "customSignPanel");
  const std::shared_ptr<CustomSign> record = LocalPlayer::GetCustomSign();
  if (panel == nullptr || !panel->behavious || !record || !record->status) return;
  int32_t order = 0;
  for (const auto& [key, m] : *record->status) {
    // Takes the first milestone that is reached and unclaimed: after 5 days one at day 3 is due
    // and one at day 7 is not. Its key is the order number as text and must be numeric, or
    // std::stoi throws. One milestone is claimed per visit.
    if (m && m->claimed != 1 && m->day_count <= record->days) {
      order = std::stoi(key);
      break;
    }
  }
  if (order <= 0) return;
  ui->Clear();
  ui->ShowCustomSign();
  engine::Ref<CustomSignView::SignBehavious> view = panel->behavious;
  view->Claim(order);
  step_([view] { return !view || !view->loading; }, kClaimSeconds);
  const std::shared_ptr<CustomSign> after = LocalPlayer::GetCustomSign();
  // Holding the old record keeps it alive, so a different pointer can only mean that a new record
  // has come in. The milestone must also be marked as claimed in it.
  if (after && after != record && after->status) {
    const auto it = after->status->find(std::to_string(order));
    if (it != after->status->end() && it->second && it->second->claimed == 1) Count("api/custom_sign/apply");
  }
  if (UIManager* now = UIManager::Instance()) now->Clear();
}

void Explorer::Withdraw() {
  UIManager* ui = UIManager::Instance();
  auto* panel = Panel<WXCashPanel>(ui, "wxCashPanel");
  if (panel == nullptr) return;
  ui->Clear();
  ui->ShowWXCash();
  engine::Ref<WXCashPanel> ref(panel);
  const bool isNew = LocalPlayer::IsCashNew();
  const auto tiers = LocalPlayer::GetCashItems();
  const int32_t before = LocalPlayer::GetDailyCashCount();
  bool applied = false;
  // Stops after the first tier that can be withdrawn, so at most one application is made per
  // visit; without a tier list nothing is tried.
  for (size_t i = 0; tiers && i < tiers->size() && !applied; ++i) {
    const auto& tier = (*tiers)[i];
    if (isNew) {
      // An empty refusal text means the tier may be withdrawn. The new layout takes the tier
      // directly, with no selection beforehand.
      if (!WXCashPanel::NewRefusal(tier).empty()) continue;
      ref->OnCashClicked(tier);
      applied = true;
      continue;
    }
    // The old layout matches buttons to tiers by position, so a tier without a button at its index
    // is skipped.
    if (!WXCashPanel::OldRefusal(tier).empty() || i >= ref->items.size() || !ref->items[i]) continue;
    // The old layout withdraws the selected button's tier: select this one, then withdraw.
    if (!ref->selectItem || ref->selectItem->id != tier->id) {
      // Needed only while a different tier is selected; with none selected, the click on the
      // tier's own button is enough.
      if (ref->selectItem) ref->selectRect->onClick.Invoke();
      ref->items[i]->onClick.Invoke();
    }
    ref->OnCash();
    applied = true;
  }
  if (applied) {
    step_([ref] { return !ref || !ref->loading; }, kClaimSeconds);
    // Today's count has to rise, for example from 0 to 1; the end of loading alone would also
    // follow a rejected request.
    if (LocalPlayer::GetDailyCashCount() > before) Count("api/cash/apply");
  }
  bool history = false;
  ApiManager::CashHistory([this, &history](std::shared_ptr<CashHistoryBean> h) {
    // Set for an empty answer as well, so that a failed request does not hold the visit until the
    // time limit.
    history = true;
    if (h) Count("api/cash/history");
  });
  step_([&history] { return history; }, kClaimSeconds);
  if (UIManager* now = UIManager::Instance()) now->Clear();
}
