/*
 * Asks for a video as soon as it is shown, then reports the view and passes the answer to
 * LifeAd::ApplyLifeReward, leaving other panels open.
 */
#include "client/game/lobby_life_ad.h"

#include "client/game/life_ad.h"
#include "client/net/api_manager.h"

void LobbyLifeAd::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  if (!ShowRewardedVideo(kVideoType)) Hide(false);
}

void LobbyLifeAd::OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                                        double network_worth) {
  ShowWaiting(true);
  engine::Ref<LobbyLifeAd> self(this);
  ApiManager::LifeAd(ad_source, network_id, network_worth, [self, network_worth](std::shared_ptr<LifeBalance> record) {
    ShowWaiting(false);
    // Hiding before the null check closes it after a failed request too.
    if (self) self->Hide(false);
    if (!record) return;
    LifeAd::ApplyLifeReward(record, network_worth, false);
  });
}
