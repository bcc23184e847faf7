/*
 * Reports taps on two buttons as tracking events and leaves on the third; the chips and money
 * fields are carried through cloning but not filled here.
 */
#include "client/rewards/redeem_panel.h"

#include "client/startup/sdk_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

void RedeemPanel::Awake() {
  if (wired_) return;
  wired_ = true;
  if (cashButton) cashButton->onClick.AddListener(this, &RedeemPanel::OnCash);
  if (redeemButton) redeemButton->onClick.AddListener(this, &RedeemPanel::OnRedeem);
  if (closeButton) closeButton->onClick.AddListener(this, &RedeemPanel::OnCloseClick);
}

void RedeemPanel::OnCash() { SdkManager::TrackEvent("Cash_click_open"); }
void RedeemPanel::OnRedeem() { SdkManager::TrackEvent("Redeem_click_open"); }
void RedeemPanel::OnCloseClick() { UIManager::Back(true); }

// Picks the child named Content for the animation instead of the panel's root; null when that
// child or its RectTransform is absent.
engine::RectTransform* RedeemPanel::GetAniRectTransform() {
  engine::Transform* t = transform()->Find("Content");
  return t ? t->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
}

void RedeemPanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(chips);
  map.Remap(money);
  map.Remap(cashButton);
  map.Remap(redeemButton);
  map.Remap(closeButton);
  // Lets the clone's Awake connect its own buttons.
  wired_ = false;
}
