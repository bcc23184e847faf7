// The explorer's visit to the collections and the cash goal: through the panels a player uses it
// exchanges every set the collections panel offers (a video each), withdraws the rebate once
// the progress is full, and looks at the cash goal.
#include <memory>

#include "client/ads/advertising_manager.h"
#include "client/app/explorer.h"
#include "client/player/local_player.h"
#include "client/rewards/collections_panel.h"
#include "client/rewards/final_target.h"
#include "client/rewards/panel_nodes.h"
#include "client/rewards/red_packet_panel.h"
#include "client/rewards/red_packet_reward.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"

namespace {

// Game seconds for an answer, and for a video with its claim.
constexpr double kAnswerSeconds = 20.0;
constexpr double kVideoSeconds = 40.0;
// More than a day's items pay for; the loop ends sooner when nothing is offered.
constexpr int kMaxExchanges = 20;

// The first exchange whose button the panel offers, in the panel's order.
engine::Button* FirstOffer(CollectionsPanel& panel) {
  for (const auto& row : panel.list) {
    if (!row || !row->activeInHierarchy()) continue;
    for (const char* side : {"left/Button", "right/Button"}) {
      auto* button = panel_nodes::Child<engine::Button>(row.Get(), side);
      if (button && button->gameObject()->activeInHierarchy() && button->interactable()) return button;
    }
  }
  return nullptr;
}

}  // namespace

void Explorer::VisitCollections() {
  UIManager* ui = UIManager::Instance();
  auto* panel = Panel<CollectionsPanel>(ui, "collectionPanel");
  if (panel == nullptr) return;
  engine::Ref<CollectionsPanel> ref(panel);
  // The panel draws the record it holds and asks for a fresh one; a player who closes it and
  // opens it again sees the fresh one.
  // Each show's answer is waited for, so none lands later on the record an exchange changes.
  auto show = [this, ui]() {
    const auto held = LocalPlayer::redeemBean();
    ui->Clear();
    ui->ShowCollectionsPanel();
    if (step_([held] { return LocalPlayer::redeemBean() != held; }, kAnswerSeconds)) Count("api/redeem/info");
  };
  auto open = [ui, ref, show]() {
    show();
    show();
    return ref && ui->Top() == ref.Get();
  };
  for (int i = 0; i < kMaxExchanges && open(); ++i) {
    engine::Button* offer = FirstOffer(*ref);
    if (offer == nullptr) break;
    // Each exchange is paid by a video: wait for the next one to load.
    if (!step_([] { return AdvertisingManager::Instance()->IsRewardedVideoReady(); }, kVideoSeconds)) break;
    const auto held = LocalPlayer::redeemBean();
    offer->onClick.Invoke();
    engine::Ref<RedPacketPanel> packet(dynamic_cast<RedPacketPanel*>(ui->Top()));
    if (!packet || !packet->openButton) break;
    packet->openButton->onClick.Invoke();
    // No video came (today's allowance spent): leave the exchanges for today.
    if (!step_([packet] { return !packet || packet->loading; }, kVideoSeconds)) break;
    step_([packet] { return !packet || !packet->loading; }, kAnswerSeconds);
    if (LocalPlayer::redeemBean() == held) break;
    Count("api/redeem/redeem");
    // The packet's reward panel: its claim button closes it.
    if (auto* reward = dynamic_cast<RedPacketReward*>(ui->Top()); reward && reward->claimButton) {
      reward->claimButton->onClick.Invoke();
    }
  }
  if (ref && !CollectionsPanel::CashRefusal(LocalPlayer::GetRedeemProgress(), LocalPlayer::GetRedeemCash()) && open()) {
    auto* cash = panel_nodes::Child<engine::Button>(ref->gameObject(), "Content/Top/Cash");
    const auto held = LocalPlayer::redeemBean();
    if (cash) cash->onClick.Invoke();
    step_([ref] { return !ref || !ref->loading; }, kAnswerSeconds);
    if (LocalPlayer::redeemBean() != held && LocalPlayer::GetRedeemProgress() < 100) Count("api/redeem/apply");
  }

  auto* target = Panel<FinalTarget>(ui, "finalTarget");
  if (target != nullptr) {
    engine::Ref<FinalTarget> goal(target);
    ui->Clear();
    const auto shown = target->data;
    ui->ShowFinalTarget();
    if (step_([goal, shown] { return !goal || goal->data != shown; }, kAnswerSeconds) && goal) {
      Count("api/final_target/info");
    }
  }
  if (UIManager* now = UIManager::Instance()) now->Clear();
}
