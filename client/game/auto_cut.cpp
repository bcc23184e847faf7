/*
 * Runs the auto-cut panel: showing it refreshes the button, the guide and the native ad, and
 * switching on goes through either a free server request or a rewarded video. Both routes end in
 * OnSwitched, which applies the returned balances to the local player and closes the panel. While
 * a request is pending, the loading flag makes Open and Close do nothing.
 */
#include "client/game/auto_cut.h"

#include "client/ads/advertising_manager.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"

void AutoCut::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);  // the animated box is the copy's own
  map.Remap(icon);
  map.Remap(text);
  map.Remap(guide);
  map.Remap(hand);
  map.Remap(button);
  map.Remap(openButton);
  map.Remap(closeButton);
  // A true value carried over from the original would make Awake return early and leave the copy's
  // buttons without listeners.
  listening_ = false;
}

void AutoCut::Awake() {
  if (listening_) return;
  listening_ = true;
  if (openButton) openButton->onClick.AddListener(this, &AutoCut::Open);
  if (closeButton) closeButton->onClick.AddListener(this, &AutoCut::Close);
}

void AutoCut::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  Refresh();
  ShowGuide();
  const bool lifted = AdvertisingManager::Instance()->ShowNative(kNativeType, this);
  if (engine::RectTransform* content = GetAniRectTransform()) {
    // Writing 0 when no native ad is shown also undoes the lift left by an earlier showing.
    content->SetAnchoredPosition(glm::vec2(content->anchoredPosition().x, lifted ? kNativeLift : 0.0f));
  }
}

void AutoCut::OnHide() {
  UIAdBase::OnHide();
  if (hand) StopPulse(hand.Get());
  if (button) StopPulse(button.Get());
}

void AutoCut::Refresh() {
  const bool video = LocalPlayer::GetNewUserAutoCut() <= 0;
  if (icon) icon->SetActive(video);
  if (text) text->SetAnchoredPosition(glm::vec2(video ? kTextShift : 0.0f, text->anchoredPosition().y));
}

void AutoCut::ShowGuide() {
  // EndGuide records this step through SetGuide, after which the guide is no longer shown.
  if (Player::IsGuide(kGuideStep) || !guide) return;
  guide->SetActive(true);
  if (hand) Pulse(hand.Get(), 0.8f);
  if (button) Pulse(button.Get(), 0.9f);
}

void AutoCut::EndGuide() {
  if (!guide || !guide->activeSelf()) return;
  Player::SetGuide(kGuideStep);
  if (hand) StopPulse(hand.Get());
  if (button) StopPulse(button.Get());
  guide->SetActive(false);
}

void AutoCut::Open() {
  if (loading) return;
  EndGuide();
  // This route sends no request yet; OnRewardedVideoClosed does so with the ad's details.
  if (LocalPlayer::GetNewUserAutoCut() <= 0) {
    ShowRewardedVideo(kVideoType);
    return;
  }
  loading = true;
  ShowWaiting(true);
  engine::Ref<AutoCut> self(this);
  // The panel may be gone when the answer arrives, so the callback tests its reference before
  // using it.
  ApiManager::AutoFree([self](std::shared_ptr<LifeGameBalance> record) {
    if (self) self->OnSwitched(record);
  });
}

void AutoCut::OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id, double network_worth) {
  loading = true;
  ShowWaiting(true);
  engine::Ref<AutoCut> self(this);
  ApiManager::AutoAd(ad_source, network_id, network_worth, [self](std::shared_ptr<LifeGameBalance> record) {
    if (self) self->OnSwitched(record);
  });
}

void AutoCut::OnSwitched(const std::shared_ptr<LifeGameBalance>& record) {
  // The waiting state is cleared before the record is checked, so a failed request leaves the
  // panel open for another try.
  ShowWaiting(false);
  loading = false;
  if (!record) return;
  LocalPlayer::UpdateBalance(record->balance);
  LocalPlayer::UpdateGameInfo(record->game, false);
  LocalPlayer::UpdateLifeBean(record->life);
  LocalPlayer::SetAutoCut(true);
  AdvertisingManager::Instance()->HideNative();
  UIManager::Back(true);
  Toast::Message(kSwitchedOn);
}

void AutoCut::Close() {
  if (loading) return;
  AdvertisingManager::Instance()->HideNative();
  UIManager::Back(true);
}
