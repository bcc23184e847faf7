// LobbyLifeAd: the HUD's quick life refill. It has no face of its own: shown, it asks for the
// video at once and hides again when there is none to show.
#pragma once

#include "client/ads/ui_ad_base.h"

class LobbyLifeAd : public engine::Behaviour<LobbyLifeAd, UIAdBase> {
 public:
  static constexpr const char* kVideoType = "18";

  void OnShow(const std::any& data) override;
  void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                             double network_worth) override;
};
