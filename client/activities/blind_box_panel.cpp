/*
 * Runs a blind box opening from the tap on the button to the reward pop-up. OnShow draws the
 * record it is given, then requests a fresh one and draws again. After the rewarded video closes,
 * the claim is sent; its answer waits in blindBoxInfo_Next while StartBlinkBox plays the boxes on
 * timers, and ShowResult works out the prize from the old record before replacing it. `loading`
 * and `playing` block the buttons meanwhile, so each path that sets one has to clear it. Request
 * and timer callbacks hold a Ref to the panel and do nothing once it is gone.
 */
#include "client/activities/blind_box_panel.h"

#include <cmath>
#include <utility>

#include "client/activities/activity_nodes.h"
#include "client/activities/blind_box_api.h"
#include "client/ads/advertising_manager.h"
#include "client/game/red_packet.h"
#include "client/net/image_downloader.h"
#include "client/net/wire/json_interface.h"
#include "client/player/local_player.h"
#include "client/startup/loading_server.h"
#include "client/ui/plog.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace BlinkBox {

namespace {

using activity_nodes::Find;

// An operator not listed here matches nothing, so a table that uses one yields no prize.
bool Holds(const std::string& op, double w, double threshold) {
  if (op == ">") return w > threshold;
  if (op == "<") return w < threshold;
  if (op == ">=") return w >= threshold;
  if (op == "<=") return w <= threshold;
  return false;
}

}  // namespace

// Two wins give open_2, open_2, open_3; zero or fewer give three times open_3. The result never
// has fewer than three names, which StartBlinkBox relies on when it reads indices 0 to 2.
std::vector<std::string> BlindBoxPanel::AnimationNames(int32_t wins) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < wins; ++i) names.emplace_back("open_2");
  while (names.size() < 3) names.emplace_back("open_3");
  return names;
}

void BlindBoxPanel::Shuffle(std::vector<std::string>& names) {
  for (int k = static_cast<int>(names.size()) - 1; k >= 1; --k) {
    // Because k itself is never drawn, three entries can end in just two orders. A single win,
    // listed first, therefore lands in the second or third box.
    const int j = engine::Random::Range(0, k);
    std::swap(names[static_cast<size_t>(k)], names[static_cast<size_t>(j)]);
  }
}

// The table is keyed by the win count as text, and the first row whose threshold holds decides, so
// the order of rows matters. Returns 0 when the count is outside 1 to 3, the table is missing or
// no row fits.
int32_t BlindBoxPanel::Prize(const BlindBox& box, int32_t wins, double value) {
  if (wins < 1 || wins > 3 || !box.ad2chips) return 0;
  const auto it = box.ad2chips->find(std::to_string(wins));
  if (it == box.ad2chips->end() || !it->second || !it->second->options) return 0;
  for (const auto& pair : *it->second->options) {
    if (pair.size() < 2) continue;
    if (!Holds(it->second->operation, value, pair[0])) continue;
    // A value of 0.0123 with a factor of 0.5 gives 61.5, rounded up to 62. The cast to float first
    // drops tiny double errors, which ceil would otherwise turn into one voucher too many.
    return static_cast<int32_t>(std::ceil(static_cast<float>(value * 10000 * pair[1])));
  }
  return 0;
}

void BlindBoxPanel::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  // Makes the clone look up its own children and attach its own listeners, even if the flag was
  // copied as true.
  bound_ = false;
}

void BlindBoxPanel::Awake() { BindChildren(); }

// Called from both Awake and OnShow, whichever comes first. The flag keeps the listeners from
// being added twice, which would make one tap run its handler twice. Parts that are not found stay
// empty, hence the checks wherever they are used.
void BlindBoxPanel::BindChildren() {
  if (bound_) return;
  bound_ = true;
  engine::GameObject* root = gameObject();
  txt_pool = Find<engine::Text>(root, "img_bg/img_header/img_bg/txt");
  txt_name = Find<engine::Text>(root, "img_bg/img_last_bg/img_icon/txt_name");
  txt_times = Find<engine::Text>(root, "img_bg/btn_open/txt_times");
  txt_reward = Find<engine::Text>(root, "img_bg/img_last_bg/img_reward/txt_reward");
  img_icon = Find<engine::Image>(root, "img_bg/img_last_bg/img_icon/img_mask/img_header");
  aniPart = Find<engine::RectTransform>(root, "img_bg");
  ani_1 = ani_2 = ani_3 = {};
  if (engine::Transform* boxes = root->transform()->Find("img_bg/obj_boxs")) {
    engine::Ref<engine::SkeletonAnimation>* slots[] = {&ani_1, &ani_2, &ani_3};
    int found = 0;
    // The order of the children decides which box is first, second and third; children without a
    // skeleton animation are skipped without using up a slot.
    for (int i = 0; i < boxes->childCount() && found < 3; ++i) {
      if (auto* anim = boxes->GetChild(i)->gameObject()->GetComponent<engine::SkeletonAnimation>()) {
        anim->SetUseUnscaledTime(true);  // the open panel holds the game at time scale 0
        *slots[found++] = engine::Ref<engine::SkeletonAnimation>(anim);
      }
    }
  }
  btn_open = Find<engine::Button>(root, "img_bg/btn_open");
  btn_rule = Find<engine::Button>(root, "img_bg/img_header/btn_rule");
  btn_list = Find<engine::Button>(root, "img_bg/img_last_bg/btn_list");
  btn_close = Find<engine::Button>(root, "img_bg/btn_close");
  if (btn_open) btn_open->onClick.AddListener(this, &BlindBoxPanel::OnClickOpen);
  if (btn_rule) btn_rule->onClick.AddListener(this, &BlindBoxPanel::OnClickRule);
  if (btn_list) btn_list->onClick.AddListener(this, &BlindBoxPanel::OnClickList);
  if (btn_close) btn_close->onClick.AddListener(this, &BlindBoxPanel::OnClickClose);
}

// Returns null for a bad index or an unfilled slot, which PlayOn accepts.
engine::SkeletonAnimation* BlindBoxPanel::Box(int index) const {
  const engine::Ref<engine::SkeletonAnimation>* boxes[] = {&ani_1, &ani_2, &ani_3};
  return index >= 0 && index < 3 ? boxes[index]->Get() : nullptr;
}

void BlindBoxPanel::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  BindChildren();
  // The pointer form of any_cast gives null instead of throwing when the panel is opened without
  // data or with another type.
  if (const auto* box = std::any_cast<std::shared_ptr<BlindBox>>(&data); box && *box) {
    blindBoxInfo = *box;
    Reset();
    Draw();
  }
  loading = true;
  LoadingServer::Show(2);
  engine::Ref<BlindBoxPanel> self(this);
  BlindBoxApi::GetBlindBoxInfo([self](std::shared_ptr<BlindBoxInfo> answer) {
    if (!self) return;
    self->loading = false;
    LoadingServer::Hide();
    // On failure the record drawn above, if there was one, stays on screen.
    if (!answer || !answer->custom_mystery) return;
    LocalPlayer::UpdateBlindBox(answer->custom_mystery);
    self->blindBoxInfo = answer->custom_mystery;
    self->Reset();
    self->Draw();
  });
  const bool lifted = AdvertisingManager::Instance()->ShowNative(kNativeType, this);
  // The height is written in both cases, so a lift left from an earlier showing is undone when no
  // ad appears.
  if (aniPart) aniPart->SetAnchoredPosition({aniPart->anchoredPosition().x, lifted ? kNativeLift : 0.0f});
}

void BlindBoxPanel::OnHide() {
  UIAdBase::OnHide();
  AdvertisingManager::Instance()->HideNative();
}

void BlindBoxPanel::PlayOn(engine::SkeletonAnimation* box, const std::string& name, bool loop) {
  if (box == nullptr) return;
  // From the setup pose: a replay never continues from where the last clip stopped.
  box->Stop();
  if (!box->Play(name, loop ? 0 : 1)) PLog::Log(name + " 动画为null");
}

void BlindBoxPanel::Reset() {
  for (int i = 0; i < 3; ++i) PlayOn(Box(i), "idle", true);
}

void BlindBoxPanel::Draw() {
  // Without a record there is nothing to show, so the panel closes itself and tells the player
  // why.
  if (!blindBoxInfo) {
    UIManager::Back(true);
    Toast::Message(kOpenFailed);
    return;
  }
  if (txt_pool) txt_pool->SetText(FormatUtils::Format("红包池  {0:###,###}", blindBoxInfo->pool));
  const auto& recent = blindBoxInfo->recent;
  // There may be no recent winner yet: the name is then empty, the amount 0 and the picture left
  // as it is.
  if (txt_name) txt_name->SetText(recent ? recent->name : std::string());
  if (txt_reward) txt_reward->SetText(FormatUtils::Format("{0:###,###}", recent ? recent->chips : 0));
  if (txt_times) txt_times->SetText(FormatUtils::Format("今日剩余{0}次", blindBoxInfo->life));
  if (recent && !recent->headimage.empty() && img_icon) ImageDownloader::Load(img_icon.Get(), recent->headimage, false);
}

// Taps while busy are ignored silently, whereas a missing record or no openings left is explained
// to the player. All checks come before the video, so nobody watches one for an opening that
// cannot start.
void BlindBoxPanel::OnClickOpen() {
  if (loading || playing) return;
  if (!blindBoxInfo) return Toast::Message(kOpenFailed);
  if (blindBoxInfo->life <= 0) return Toast::Message(kNoOpenings);
  ShowRewardedVideo(kVideoType);
}

void BlindBoxPanel::OnClickRule() {
  if (loading || playing) return;
  AdvertisingManager::Instance()->HideNative();
  if (UIManager* ui = UIManager::Instance()) ui->ShowPanel(ui->GetPanel("blindboxRulePanel"), true, {}, SingleMode::SingleTop);
}

void BlindBoxPanel::OnClickList() {
  if (loading || playing) return;
  AdvertisingManager::Instance()->HideNative();
  if (UIManager* ui = UIManager::Instance()) ui->ShowPanel(ui->GetPanel("blindboxRewardPanel"), true, {}, SingleMode::SingleTop);
}

void BlindBoxPanel::OnClickClose() {
  if (loading || playing) return;
  AdvertisingManager::Instance()->HideNative();
  UIManager::Back(true);
}

void BlindBoxPanel::OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                                          double network_worth) {
  loading = true;
  LoadingServer::Show(2);
  // At ad level 0 the prize is worked out from a worth of 0, while the claim below still sends the
  // real worth.
  const double value = LocalPlayer::GetAdLevel() != 0 ? network_worth : 0.0;
  engine::Ref<BlindBoxPanel> self(this);
  BlindBoxApi::BlindBoxClaim(ad_source, network_id, network_worth, [self, value](std::shared_ptr<BlindBoxInfo> answer) {
    if (!self) return;
    self->loading = false;
    LoadingServer::Hide();
    // A failed claim ends here with `loading` already cleared, so the buttons work again and no
    // box is played.
    if (!answer) return;
    self->blindBoxInfo_Next = answer->custom_mystery;
    self->balance = answer->balance;
    self->StartBlinkBox(value);
  });
}

void BlindBoxPanel::StartBlinkBox(double value) {
  // Taken from the shown record, not from the claim's answer, which already describes the state
  // after this opening.
  const int32_t n = blindBoxInfo ? blindBoxInfo->next : 0;
  playing = true;
  std::vector<std::string> names = AnimationNames(n);
  Shuffle(names);
  played_ = names;
  engine::Ref<BlindBoxPanel> self(this);
  PlayOn(Box(0), names[0], false);
  // The final true makes the timers ignore the game's time scale, which is 0 while the panel is
  // open. The boxes start at 0, 1 and 2 seconds and the result follows at 4.
  engine::Tweens::DelayedCall(kBoxDelay, [self, names] {
    if (self) self->PlayOn(self->Box(1), names[1], false);
  }, true);
  engine::Tweens::DelayedCall(2 * kBoxDelay, [self, names] {
    if (self) self->PlayOn(self->Box(2), names[2], false);
  }, true);
  engine::Tweens::DelayedCall(2 * kBoxDelay + kResultDelay, [self, value] {
    if (self) self->ShowResult(value);
  }, true);
}

void BlindBoxPanel::ShowResult(double value) {
  const int32_t n = blindBoxInfo ? blindBoxInfo->next : 0;
  // A missing record counts as 0 and also leaves here, so the dereference below always has a
  // record. `playing` has to be cleared on this path too, or the buttons would stay blocked.
  if (n < 1 || n > 3) {
    playing = false;
    return;
  }
  const int32_t prize = Prize(*blindBoxInfo, n, value);
  AdvertisingManager::Instance()->HideNative();
  // The new balance is the one from the claim's answer; the prize is not added to it here.
  LocalPlayer::UpdateBalance(balance);
  RedPacket packet;
  packet.chips = prize;
  packet.pop = true;
  if (UIManager* ui = UIManager::Instance()) ui->ShowCommonReward(std::any(packet));
  playing = false;
  // A copy: the stored record is shared and must not change under the next opening's answer.
  if (blindBoxInfo_Next) blindBoxInfo = JsonInterface::ToObject<BlindBox>(JsonInterface::ToString(*blindBoxInfo_Next));
  Draw();
  Reset();
}

}  // namespace BlinkBox
