/*
 * Shows an unopened packet and carries one claim at a time. Open leads to Claim, directly or by
 * way of a rewarded video whose closing supplies the ad details. The packet's own open function
 * then reports back through opened, which Opened turns into leaving or staying. The loading flag
 * spans that wait and blocks a second Open as well as Close.
 */
#include "client/rewards/red_packet_panel.h"

#include "client/player/player.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

void RedPacketPanel::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  map.Remap(bg);
  map.Remap(btn);
  map.Remap(titleText);
  map.Remap(desc);
  map.Remap(outline);
  map.Remap(openButton);
  map.Remap(closeButton);
  listening_ = false;
}

void RedPacketPanel::Awake() {
  if (listening_) return;
  listening_ = true;
  if (openButton) openButton->onClick.AddListener(this, &RedPacketPanel::Open);
  if (closeButton) closeButton->onClick.AddListener(this, &RedPacketPanel::Close);
}

void RedPacketPanel::OnShow(const std::any& data) {
  packet = RedPacket::From(data, packet);
  Refresh();
  UIAdBase::OnShow(data);
  if (btn) Pulse(btn->transform(), 0.8f);
}

void RedPacketPanel::Refresh() {
  const bool big = packet.big;
  if (bg) bg->SetSprite(big ? gold : normal);
  if (btn) btn->SetSprite(big ? btnGold : btnNormal);
  if (titleText) {
    titleText->SetText(packet.title);
    titleText->SetColor(big ? RedPacket::Colour(255, 61, 81) : RedPacket::Colour(255, 251, 122));
  }
  if (desc) desc->SetColor(big ? RedPacket::Colour(204, 68, 0) : RedPacket::Colour(163, 0, 54));
  if (outline) outline->SetEffectColor(big ? RedPacket::Colour(204, 68, 0) : RedPacket::Colour(255, 51, 85));
}

void RedPacketPanel::Open() {
  if (loading || !packet.open) return;
  if (btn) StopPulse(btn->transform());
  // The video path returns here; Claim then runs from OnRewardedVideoClosed.
  if (packet.ad) {
    ShowRewardedVideo(packet.adType);
    return;
  }
  Claim();
}

void RedPacketPanel::OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                                           double network_worth) {
  Player::ResetNoVideo();
  packet.adInfo = AdInfo{ad_source, network_id, network_worth};
  Claim();
}

void RedPacketPanel::Claim() {
  loading = true;
  engine::Ref<RedPacketPanel> self(this);
  // opened has to be set before packet.open receives the packet, as it is the way the outcome
  // comes back. The Ref check covers a panel destroyed in the meantime.
  packet.opened = [self](bool success) {
    if (RedPacketPanel* panel = self.Get()) panel->Opened(success);
  };
  packet.open(packet);
}

void RedPacketPanel::Opened(bool success) {
  loading = false;
  if (success) UIManager::Back(true);
}

void RedPacketPanel::Close() {
  if (loading) return;
  // A callback that returns true has dealt with leaving itself; without one, or on false, the
  // panel goes back.
  if (!packet.callback || !packet.callback()) UIManager::Back(true);
  if (Player::TriggerNoVideo()) ShowInterstitial(kInterstitialType, false);
}
