/*
 * Carries the panel from a tap to its reward. The watch button asks the base class for a video,
 * the video's close reports the view through ApiManager, and the answer becomes life, balance and
 * a red packet. The loading flag is up from that close until the answer arrives, and both buttons
 * ignore taps meanwhile.
 */
#include "client/game/life_ad.h"

#include "client/ads/advertising_manager.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"

void LifeAd::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);  // the animated box is the copy's own
  map.Remap(btn);
  map.Remap(closeButton);
  // Cleared so that the copy's own Awake adds its listeners instead of returning early.
  listening_ = false;
}

void LifeAd::Awake() {
  if (listening_) return;
  listening_ = true;
  if (btn) btn->onClick.AddListener(this, &LifeAd::OnWatch);
  if (closeButton) closeButton->onClick.AddListener(this, &LifeAd::OnClose);
}

void LifeAd::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  loading = false;
  if (btn) Pulse(btn->transform(), 0.8f);
}

void LifeAd::OnWatch() {
  if (loading) return;
  if (btn) StopPulse(btn->transform());
  if (LocalPlayer::GetLifeAdLeftTimes() <= 0) {
    Toast::Message(kNoChances);
    return;
  }
  ShowRewardedVideo(kVideoType);
}

void LifeAd::OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id, double network_worth) {
  loading = true;
  ShowWaiting(true);
  engine::Ref<LifeAd> self(this);
  ApiManager::LifeAd(ad_source, network_id, network_worth, [self, network_worth](std::shared_ptr<LifeBalance> record) {
    if (self) self->loading = false;
    ShowWaiting(false);
    // A null record pays nothing and leaves the panel open, with loading already cleared so its
    // buttons respond again.
    if (!record) return;
    ApplyLifeReward(record, network_worth, true);
  });
}

void LifeAd::ApplyLifeReward(const std::shared_ptr<LifeBalance>& record, double worth, bool closePanels) {
  LocalPlayer::UpdateLifeBean(record->life);
  UIManager* ui = UIManager::Instance();
  // Clearing must precede the packet, or it would close that too. Without a UIManager, life and
  // balance are still stored.
  if (closePanels && ui) ui->Clear();
  LifeRedPacket packet;
  packet.title = kPacketTitle;
  packet.chips = LocalPlayer::GetNextRpNormal(static_cast<float>(worth));
  packet.callback = []() { return false; };
  LocalPlayer::UpdateBalance(record->balance);
  if (ui) ui->ShowLifeRedPacketReward(std::any(packet));
}

void LifeAd::OnClose() {
  if (loading) return;
  AdvertisingManager::Instance()->HideNative();
  UIManager::Back(true);
}
