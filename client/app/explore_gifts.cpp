/*
 * Works through the gift panels by pressing the same buttons a player would. Each visit first asks
 * the player's data whether something is due, then shows the panel, clicks, and lets the game run
 * through the step function until the panel stops loading or the time is up. A path is tallied on
 * what the player's data says afterwards, not on the click. Panels are held through engine::Ref
 * because one may be destroyed while the game runs, which is why the wait conditions also end on
 * an empty reference.
 */
#include "client/app/explore_gifts.h"

#include <memory>

#include "client/player/local_player.h"
#include "client/rewards/lucky_bag.h"
#include "client/rewards/new_user.h"
#include "client/rewards/panel_nodes.h"
#include "client/rewards/piggy.h"
#include "client/rewards/piggy_reward.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/platform/ad_mediation_sdk.h"
#include "engine/ui/button.h"

namespace {

constexpr double kClaimSeconds = Explorer::kClaimSeconds;
constexpr int32_t kTwenty = 20;

void ClearPanels() {
  if (UIManager* ui = UIManager::Instance()) ui->Clear();
}

// The row's claim button when the board shows it.
engine::Button* ClaimButton(engine::GameObject* row) {
  // Null comes back for a missing child, a hidden one and one without a Button alike, so the
  // caller has a single case to skip.
  engine::GameObject* claim = panel_nodes::ChildObject(row, "btnClaim");
  return claim && claim->activeSelf() ? claim->GetComponent<engine::Button>() : nullptr;
}

}  // namespace

void ExploreGifts::Visit(const Explorer::Stepper& step, const Counter& count) {
  ClaimPiggy(step, count);
  DrawLottery(step, count);
  ClaimLuckyBag(step, count);
  ClaimNewUserGifts(step, count);
  ClearPanels();
}

void ExploreGifts::ClaimPiggy(const Explorer::Stepper& step, const Counter& count) {
  UIManager* ui = UIManager::Instance();
  auto* panel = Explorer::Panel<Piggy>(ui, "piggy");
  if (panel == nullptr || !LocalPlayer::HasChipsBoxChance()) return;
  ui->Clear();
  ui->ShowPiggy();
  engine::Ref<Piggy> ref(panel);
  const auto before = LocalPlayer::chipsBoxInfo();
  if (ref->btnClaim) ref->btnClaim->onClick.Invoke();
  step([ref] { return !ref || !ref->loading; }, kClaimSeconds);
  // Two signs are needed: the record differs from the one held before the click, and the chance to
  // empty the box is used up.
  if (LocalPlayer::chipsBoxInfo() != before && !LocalPlayer::HasChipsBoxChance()) count("api/chips_box/claim");
  ClearPanels();
}

void ExploreGifts::DrawLottery(const Explorer::Stepper& step, const Counter& count) {
  UIManager* ui = UIManager::Instance();
  auto* panel = Explorer::Panel<PiggyReward>(ui, "piggyReward");
  // Taken before the draw, since the tally below compares the count left with this one.
  const int32_t tickets = LocalPlayer::GetChipsBoxKeyCount();
  if (panel == nullptr || tickets <= 0) return;
  ui->Clear();
  ui->ShowPiggyReward();
  engine::Ref<PiggyReward> ref(panel);
  if (ui->Top() != panel) return;  // the configuration holds no lottery
  // One draw is made per visit: 23 tickets press the button for twenty, 7 tickets press the one
  // for a single draw.
  const bool twenty = tickets >= kTwenty;
  engine::Button* button = twenty ? ref->twentyButton.Get() : ref->oneButton.Get();
  if (button == nullptr) return;
  button->onClick.Invoke();
  // The answer may land while the lights still run, so both must finish before the panel is read
  // and cleared.
  step([ref] { return !ref || (!ref->loading && !ref->LightRunning()); }, kClaimSeconds);
  if (ref && ref->success && LocalPlayer::GetChipsBoxKeyCount() < tickets) {
    count(twenty ? "api/chips_box/key20" : "api/chips_box/key");
  }
  ClearPanels();
}

void ExploreGifts::ClaimLuckyBag(const Explorer::Stepper& step, const Counter& count) {
  UIManager* ui = UIManager::Instance();
  auto* panel = Explorer::Panel<LuckyBag>(ui, "luckyBag");
  if (panel == nullptr || !LocalPlayer::HasOffline()) return;
  ui->Clear();
  ui->ShowLuckyBag();
  engine::Ref<LuckyBag> ref(panel);
  if (ref->claimButton) ref->claimButton->onClick.Invoke();
  step([ref] { return !ref || !ref->loading; }, kClaimSeconds);
  if (LocalPlayer::rpOfflineNormal() == nullptr) count("api/rp_offline/claim_no_ad");
  // The plain claim is followed by an interstitial: let it close before moving on.
  step([] { return engine::AdMediationSdk::Instance().showingKind().empty(); }, kClaimSeconds);
  ClearPanels();
}

void ExploreGifts::ClaimNewUserGifts(const Explorer::Stepper& step, const Counter& count) {
  UIManager* ui = UIManager::Instance();
  auto* panel = Explorer::Panel<NewUser>(ui, "newUser");
  if (panel == nullptr || !LocalPlayer::taskInfo()) return;
  ui->Clear();
  ui->ShowNewUser();
  engine::Ref<NewUser> ref(panel);
  // Turned off by the first video that fails to come; it ends the loop over the days as well as
  // the one over the rows.
  bool videos = true;
  for (int32_t d = 0; d < NewUser::kDays && videos && ref; ++d) {
    ref->OnDay(d);
    // The panel's level shows whether OnDay really opened the day. A locked day is passed over and
    // the next one is still tried.
    if (!ref || ref->level != d) continue;  // locked
    // The row count and the reference are read anew on each pass, because the waits inside let the
    // panel change or disappear.
    for (size_t i = 0; i < ref->items.size() && ref; ++i) {
      engine::Button* claim = ClaimButton(ref->items[i].Get());
      if (claim == nullptr) continue;
      const auto before = LocalPlayer::taskInfo();
      claim->onClick.Invoke();
      // From this day on a claim is paid by a video, so loading starts only some time after the
      // click. The start is waited for first; otherwise the wait for the end below would be over
      // at once, before the claim had begun.
      if (d >= NewUser::kVideoFromDay) {
        // No video to be had (none ready, or today's allowance spent): the later days wait.
        if (!ref->videoShowing || !step([ref] { return !ref || ref->loading; }, kClaimSeconds)) {
          videos = false;
          break;
        }
      }
      step([ref] { return !ref || !ref->loading; }, kClaimSeconds);
      if (LocalPlayer::taskInfo() != before) count("api/task/claim");
    }
  }
  for (int32_t order = 1; order <= 2 && ref; ++order) {
    const int32_t need = LocalPlayer::GetTaskRedeemNeedByOrder(order);
    // A need of zero or less counts as no redemption on offer. The scores are read again for each
    // order: with a need of 30, 25 points skip it and 30 are enough.
    if (LocalPlayer::IsTaskRedeemed(order) || need <= 0 || LocalPlayer::GetTaskScores() < need) continue;
    engine::Button* button = order == 1 ? ref->b50.Get() : ref->b100.Get();
    if (button == nullptr) continue;
    button->onClick.Invoke();
    step([ref] { return !ref || !ref->loading; }, kClaimSeconds);
    if (LocalPlayer::IsTaskRedeemed(order)) count("api/task/redeem");
  }
  ClearPanels();
}
