/*
 * Shows the sign-in days and carries out one sign-in a day. OnShow draws the button and the day
 * slots from LocalPlayer. OnSign sends the first sign-in directly and puts a rewarded video before
 * later ones, whose request goes out from OnRewardedVideoClosed. Both requests end in Deal, which
 * works out the amount, updates LocalPlayer, closes the panel and shows the reward. The loading
 * flag blocks signing and closing while a request is out.
 */
#include "client/rewards/sign_in_panel.h"

#include <algorithm>

#include "client/ads/advertising_manager.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/rewards/panel_nodes.h"
#include "client/game/red_packet.h"
#include "client/startup/sdk_manager.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

using panel_nodes::Child;
using panel_nodes::ChildObject;

void SignInPanel::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  map.Remap(claim);
  map.Remap(closeButton);
  map.Remap(desc);
  for (auto& d : days) map.Remap(d);
  // Lets the copy's Awake attach its own close listener.
  wired_ = false;
}

void SignInPanel::Awake() {
  if (wired_) return;
  wired_ = true;
  if (closeButton) closeButton->onClick.AddListener(this, &SignInPanel::OnClose);
}

void SignInPanel::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  loading = false;
  SdkManager::TrackEvent("Signin_click_open");
  RefreshClaim();
  RefreshItems();
}

void SignInPanel::RefreshClaim() {
  if (!claim) return;
  const bool done = LocalPlayer::IsSignToday();
  const int32_t count = LocalPlayer::GetSignCount();
  engine::GameObject* go = claim->gameObject();
  if (auto* text = Child<engine::Text>(go, "Text")) {
    text->SetText(done ? kDone : kClaim);
    if (auto* outline = text->gameObject()->GetComponent<engine::Outline>()) outline->SetEnabled(done);
  }
  // The button is redrawn on each showing, so the previous listener goes first; a new one is added
  // only if today's sign-in is still open.
  claim->onClick.RemoveAllListeners();
  claim->SetInteractable(!done);
  // The same condition that makes OnSign play a video: an earlier sign-in exists. The image marks
  // that case, and the label moves aside for it.
  const bool mark = !done && count > 0;
  panel_nodes::SetChildActive(go, "Image", mark);
  if (auto* text = Child<engine::RectTransform>(go, "Text")) {
    text->SetAnchoredPosition({mark ? kMarkTextX : 0.0f, text->anchoredPosition().y});
  }
  if (!done) claim->onClick.AddListener(this, &SignInPanel::OnSign);
}

void SignInPanel::RefreshItems() {
  // With position 2, slots 0 and 1 are dimmed and marked as claimed, slot 2 has the claimed
  // background at full strength, and slot 3 has the normal one.
  const int32_t p = LocalPlayer::GetSignPosition();
  for (size_t i = 0; i < days.size(); ++i) {
    engine::GameObject* slot = days[i].Get();
    if (slot == nullptr) continue;
    const int32_t at = static_cast<int32_t>(i);
    panel_nodes::SetChildText(slot, "Text", FormatUtils::Format("第{0}天", at + 1));
    panel_nodes::SetChildActive(slot, "Claimed", at < p);
    const float alpha = at < p ? kDimmed : 1.0f;
    const glm::vec4 white(1, 1, 1, alpha);
    auto* bg = slot->GetComponent<engine::Image>();
    if (bg) {
      bg->SetSprite(at <= p ? claimedBg : normalBg);
      bg->SetColor(white);
    }
    for (const char* name : {"Text", "Icon", "Claimed"}) {
      if (auto* g = Child<engine::Graphic>(slot, name)) g->SetColor(white);
    }
    if (auto* d = Child<engine::Graphic>(slot, "Desc")) {
      // The description keeps its own colour and takes only the alpha, unlike the parts above,
      // which are set to white.
      glm::vec4 c = d->color();
      c.a = alpha;
      d->SetColor(c);
    }
  }
}

void SignInPanel::RefreshDesc() {
  if (!desc) return;
  // The count is capped for display: 5 openings still read 3/3.
  desc->SetText(FormatUtils::Format("开启3次自动切除，即可领取签到奖励（{0}/3）", std::min(LocalPlayer::GetAutoAdCount(), 3)));
}

void SignInPanel::OnSign() {
  if (loading || LocalPlayer::IsSignToday()) return;
  SdkManager::TrackEvent("Signin_click_claim");
  // The very first sign-in needs no video and goes out below with a worth of 0.
  if (LocalPlayer::GetSignCount() > 0) {
    ShowRewardedVideo(kVideoType);
    return;
  }
  loading = true;
  ShowWaiting(true);
  engine::Ref<SignInPanel> self(this);
  ApiManager::Sign([self](std::shared_ptr<SignBalance> answer) {
    if (self) self->Deal(answer, 0);
  });
}

void SignInPanel::OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                                        double network_worth) {
  loading = true;
  ShowWaiting(true);
  engine::Ref<SignInPanel> self(this);
  // The video's worth goes to the server and is also kept for Deal, which may need it to work out
  // the amount itself.
  ApiManager::Sign(ad_source, network_id, network_worth, [self, network_worth](std::shared_ptr<SignBalance> answer) {
    if (self) self->Deal(answer, network_worth);
  });
}

void SignInPanel::Deal(const std::shared_ptr<SignBalance>& answer, double worth) {
  loading = false;
  ShowWaiting(false);
  // Without an answer the panel stays open, and since loading is already cleared the player can
  // try again.
  if (!answer) return;
  // The amount shown is what the server paid: the balance the answer brings against the one
  // held before it. The local rules only stand in when the answer carries no balance.
  int64_t shown = 0;
  if (answer->balance) {
    // Holding 1200 chips and receiving a balance of 1500 shows 300. A balance below the held one
    // shows 0, not a negative amount.
    shown = std::max<int64_t>(0, answer->balance->chips - LocalPlayer::GetChips());
  } else {
    // The count is the one before this sign-in: 0 pays the first-day amount, 1 to 6 go by the
    // video's worth, and 7 or more use the ordinary packet amount.
    const int32_t count = LocalPlayer::GetSignCount();
    if (count == 0) shown = LocalPlayer::GetSignFirstDayChips();
    else if (count <= 6) shown = LocalPlayer::GetSignChipsByWorth(static_cast<float>(worth));
    else shown = LocalPlayer::GetNextRpNormal(0);
  }
  // These updates must follow the calculation above. Done earlier, the balance difference would
  // come out as 0 and the count could already include today.
  LocalPlayer::UpdateSignInfo(answer->sign);
  LocalPlayer::UpdateBalance(answer->balance);
  if (AdvertisingManager* ads = AdvertisingManager::Instance()) ads->HideNative();
  // The panel closes before the reward opens, so that Back acts on this panel and not on the
  // reward.
  UIManager::Back(true);
  if (refreshSignIn) refreshSignIn();
  RedPacket packet;
  packet.chips = shown;
  if (UIManager* ui = UIManager::Instance()) ui->ShowCommonReward(std::any(packet));
}

void SignInPanel::OnClose() {
  // Closing waits for the answer, so that Deal still finds the panel and can show the reward.
  if (loading) return;
  if (AdvertisingManager* ads = AdvertisingManager::Instance()) ads->HideNative();
  UIManager::Back(true);
}
