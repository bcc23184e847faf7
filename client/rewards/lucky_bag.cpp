/*
 * Pays out the offline red packet by one of two routes, a plain claim or a rewarded video. Both
 * end in Paid, which stores the new balance, drops the packet and opens the common reward panel.
 * The loading flag goes up before each request and comes down in Paid, so a tap in between does
 * nothing.
 */
#include "client/rewards/lucky_bag.h"

#include "client/net/api_manager.h"
#include "client/net/wire/player_records.h"
#include "client/player/local_player.h"
#include "client/game/red_packet.h"
#include "client/startup/loading_server.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"

void LuckyBag::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  map.Remap(claimButton);
  map.Remap(doubleButton);
  // The clone has to attach its own listeners, so its Awake must not return early.
  listening_ = false;
}

void LuckyBag::Awake() {
  if (listening_) return;
  listening_ = true;
  if (claimButton) claimButton->onClick.AddListener(this, &LuckyBag::OnClaim);
  if (doubleButton) doubleButton->onClick.AddListener(this, &LuckyBag::OnDouble);
}

void LuckyBag::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  loading = false;
}

void LuckyBag::OnClaim() {
  if (loading) return;
  loading = true;
  LoadingServer::Show(kOverlayDelay);
  engine::Ref<LuckyBag> self(this);
  ApiManager::RpOffline([self](std::shared_ptr<LifeBalance> answer) {
    LuckyBag* panel = self.Get();
    if (panel == nullptr) return;
    // The amount is read before Paid runs, because Paid clears the offline packet it comes from.
    const auto& offline = LocalPlayer::rpOfflineNormal();
    panel->Paid(answer, offline ? offline->chips : 0, 1.0f, true);
  });
}

void LuckyBag::OnDouble() {
  if (loading) return;
  // No request goes out yet: it needs the ad's source, network and worth, which arrive with
  // OnRewardedVideoClosed.
  ShowRewardedVideo(kVideoType);
}

void LuckyBag::OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                                     double network_worth) {
  loading = true;
  LoadingServer::Show(kOverlayDelay);
  engine::Ref<LuckyBag> self(this);
  ApiManager::RpOfflineAd(ad_source, network_id, network_worth, [self, network_worth](std::shared_ptr<LifeBalance> answer) {
    LuckyBag* panel = self.Get();
    if (panel == nullptr) return;
    // The video's packet is priced from the balance before this answer replaces it.
    const int64_t chips = answer ? LocalPlayer::GetNextRpNormal(static_cast<float>(network_worth)) : 0;
    panel->Paid(answer, chips, 2.0f, false);
  });
}

void LuckyBag::Paid(const std::shared_ptr<LifeBalance>& answer, int64_t chips, float multiple, bool interstitial) {
  LoadingServer::Hide();
  loading = false;
  // On a null answer the packet and balance stay as they were, and with loading already lowered
  // the player can claim again.
  if (!answer) return;
  LocalPlayer::UpdateBalance(answer->balance);
  LocalPlayer::UpdateRpOfflineNormal(nullptr);
  RedPacket packet;
  packet.chips = chips;
  packet.multiple = multiple;
  packet.pop = true;
  if (UIManager* ui = UIManager::Instance()) {
    ui->Clear();
    ui->ShowCommonReward(packet);
  }
  if (interstitial) ShowInterstitial(kInterstitialType, false);
}
