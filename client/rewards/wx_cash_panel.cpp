/*
 * Shows the withdrawal tiers and sends the chosen one to the server, in one of two layouts picked
 * by LocalPlayer::IsCashNew. In the old layout a tap on a fixed button selects a tier and a
 * separate cash button applies for it; in the new one each row of a scrolled list has its own cash
 * button. Both paint at once from what LocalPlayer holds and again when CashInfo answers. Both
 * pass a refusal check, then Apply and OnServer, and loading holds off further taps while the
 * request is out.
 */
#include "client/rewards/wx_cash_panel.h"

#include "client/rewards/panel_nodes.h"

#include <algorithm>

#include "client/player/local_player.h"
#include "client/net/api_manager.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

const glm::vec4 WXCashPanel::grey(179 / 255.0f, 179 / 255.0f, 179 / 255.0f, 1);
const glm::vec4 WXCashPanel::blue(92 / 255.0f, 174 / 255.0f, 255 / 255.0f, 1);
// The same red as the #FE1E68 in the new rows' titles: FE, 1E and 68 are 254, 30 and 104.
const glm::vec4 WXCashPanel::red(254 / 255.0f, 30 / 255.0f, 104 / 255.0f, 1);

namespace {

using engine::GameObject;

using panel_nodes::Child;
using panel_nodes::ChildObject;

// 10,000 chips make one yuan, so 25,000 chips give 2.5.
double Yuan() { return static_cast<double>(LocalPlayer::GetChips()) / 10000.0; }
// The floor of 0.01 keeps RefreshProgress from dividing by zero on a tier with no amount.
double Need(const CashItem& tier) { return std::max(static_cast<double>(tier.money), 0.01); }
// A surplus of -1 also counts as available here: the row keeps its button, and NewRefusal answers
// the tap with kTierCap.
bool Available(const CashItem& tier) { return tier.surplus > 0 || tier.surplus == -1; }
// Tier 401 is the new player's first withdrawal: it skips the progress bar.
bool FirstWithdrawal(const CashItem& tier) { return LocalPlayer::GetUserCashTotalMoney() == 0 && tier.id == 401; }

}  // namespace

void WXCashPanel::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  for (auto& b : items) map.Remap(b);
  map.Remap(selectRect);
  map.Remap(proObj);
  map.Remap(pro);
  map.Remap(textPro);
  map.Remap(cashButton);
  map.Remap(guide);
  map.Remap(oldCash);
  map.Remap(scrollView);
  map.Remap(scrollContent);
  map.Remap(rowTemplate);
  // Rows built before the clone are remapped as well, so the copy refreshes its own rows and not
  // those of its source.
  for (auto& r : reuseItems) map.Remap(r);
  map.Remap(balanceParent);
  map.Remap(balance);
  map.Remap(about);
  map.Remap(recordButton);
  map.Remap(proButton);
  map.Remap(closeButton);
  wired_ = false;
}

void WXCashPanel::Awake() {
  if (wired_) return;
  wired_ = true;
  // The tier buttons are not wired here: their handlers carry a tier, so RefreshItem and
  // RefreshNewItem set them on each refresh.
  if (cashButton) cashButton->onClick.AddListener(this, &WXCashPanel::OnCash);
  if (recordButton) recordButton->onClick.AddListener(this, &WXCashPanel::OnRecord);
  if (proButton) proButton->onClick.AddListener(this, &WXCashPanel::OnGetPro);
  if (closeButton) closeButton->onClick.AddListener(this, &WXCashPanel::OnClose);
}

void WXCashPanel::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  isCashNew = LocalPlayer::IsCashNew();
  if (oldCash) oldCash->SetActive(!isCashNew);
  if (scrollView) scrollView->SetActive(isCashNew);
  engine::Ref<WXCashPanel> self(this);
  if (isCashNew) {
    ApiManager::CashInfo([self](std::shared_ptr<::CashApply> a) {
      if (self) self->OnInfo(a, true);
    });
    RefreshBalance();
    RefreshNewItems();
    return;
  }
  // Has to come before the simulated click below, because this is what gives items[0] its handler.
  RefreshItems();
  RefreshBalance();
  RefreshProgress();
  ApiManager::CashInfo([self](std::shared_ptr<::CashApply> a) {
    if (self) self->OnInfo(a, false);
  });
  if (!first) {
    // Done once per panel. A click on the selected tier clears it, so repeating this on a later
    // show could undo the selection kept from the last one.
    first = true;
    if (!items.empty() && items[0] && items[0]->gameObject()->activeSelf()) items[0]->onClick.Invoke();
  }
  ShowGuide();
}

void WXCashPanel::OnHide() {
  UIAdBase::OnHide();
  HideGuide();
}

void WXCashPanel::RefreshBalance() {
  const int64_t chips = LocalPlayer::GetChips();
  if (balance) balance->SetText(FormatUtils::Format("{0} 红包券", chips));
  // The text's width changes with the number, so the layout is rebuilt at once.
  if (balanceParent) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(balanceParent.Get());
  if (about) {
    about->SetText("<size=54>约</size><b>" + FormatUtils::FormatF2(static_cast<float>(chips / 10000.0)) +
                   "</b><size=54>元</size>");
  }
}

void WXCashPanel::RefreshAll() {
  RefreshBalance();
  if (isCashNew) {
    RefreshNewItems();
    return;
  }
  RefreshItems();
  RefreshProgress();
}

void WXCashPanel::OnInfo(const std::shared_ptr<::CashApply>& answer, bool newLayout) {
  if (!answer) return;
  // Stored even when the panel has been hidden meanwhile, so the next show starts from fresh
  // tiers; only the repainting is skipped.
  LocalPlayer::UpdateCashInfo(answer->cash);
  if (!showing) return;
  isCashNew = newLayout;
  RefreshAll();
}

// ---- old layout ----

void WXCashPanel::RefreshItems() {
  const auto tiers = LocalPlayer::GetCashItems();
  const size_t n = tiers ? tiers->size() : 0;
  // Buttons and tiers are paired by index. Buttons beyond the list are hidden, all of them when
  // there is no list, and tiers beyond the buttons are not shown.
  for (size_t i = 0; i < items.size(); ++i) {
    engine::Button* b = items[i].Get();
    if (b == nullptr) continue;
    b->gameObject()->SetActive(i < n);
    if (i < n) RefreshItem(b, (*tiers)[i]);
  }
}

void WXCashPanel::RefreshItem(engine::Button* button, const std::shared_ptr<CashItem>& tier) {
  GameObject* go = button->gameObject();
  GameObject* tag = ChildObject(go, "Tr");
  if (tag) tag->SetActive(true);
  auto* tagRect = tag ? tag->GetComponent<engine::RectTransform>() : nullptr;
  auto* tagImage = tag ? tag->GetComponent<engine::Image>() : nullptr;
  auto* tagText = Child<engine::Text>(tag, "Text");
  auto* amount = Child<engine::Text>(go, "Text");
  auto* bg = go->GetComponent<engine::Image>();
  const int32_t selectedId = selectItem ? selectItem->id : 0;
  const int32_t id = tier ? tier->id : 0;
  // Compared by id and not by pointer, because a refreshed list may hold new objects for the same
  // tiers.
  const bool selected = (selectItem == nullptr) == (tier == nullptr) && selectedId == id;
  // Moves the selection to the current object, so the progress bar and OldRefusal read its latest
  // surplus.
  if (selected) selectItem = tier;
  if (!tier) return;
  if (amount) {
    amount->SetColor(red);
    amount->SetText(FormatUtils::Format("{0}<size=36>元</size>", tier->money));
  }
  auto tagAs = [&](const std::string& sprite, const glm::vec4& colour, glm::vec2 size, const std::string& text) {
    // An empty sprite name leaves the background as it is.
    if (bg && !sprite.empty()) bg->SetSprite(sprite);
    if (tagImage) tagImage->SetColor(colour);
    if (tagRect) tagRect->SetSizeDelta(size);
    if (tagText) tagText->SetText(text);
  };
  // With a daily reset, a surplus of 0 reads as available tomorrow and a surplus of 3 as three
  // left today. A daily_reset of -1 shrinks the tag to nothing, and other values show the plain
  // remaining count.
  if (tier->daily_reset > 0 && tier->surplus <= 0) {
    tagAs(bgDisable, grey, {144, 42}, "明日可提");
  } else if (tier->daily_reset > 0) {
    tagAs(bgNormal, blue, {174, 42}, FormatUtils::Format("今日剩余{0}次", tier->surplus));
  } else if (tier->daily_reset == -1) {
    if (tagRect) tagRect->SetSizeDelta({0, 0});
  } else {
    tagAs(bgNormal, blue, {144, 42}, FormatUtils::Format("剩余{0}次", tier->surplus));
  }
  // Comes after the tag cases because they set the normal or disabled background, which the
  // selected look has to replace.
  if (selected) {
    if (amount) amount->SetColor(glm::vec4(1));
    if (bg) bg->SetSprite(bgSelect);
    selectRect = engine::Ref<engine::Button>(button);
  }
  // Refreshing adds a handler each time. Without the removal one tap would run several, and the
  // second would undo the selection made by the first.
  button->onClick.RemoveAllListeners();
  engine::Ref<WXCashPanel> self(this);
  engine::Ref<engine::Button> ref(button);
  button->onClick.AddListener([self, ref, tier]() {
    if (self && ref) self->OnItemClicked(ref.Get(), tier);
  });
}

void WXCashPanel::OnItemClicked(engine::Button* button, std::shared_ptr<CashItem> tier) {
  if (loading) return;
  // Read before selectRect is cleared below; a tap on the selected button then only deselects it.
  const bool wasSelected = selectRect.Get() == button;
  if (engine::Button* old = selectRect.Get()) {
    if (auto* bg = old->GetComponent<engine::Image>()) bg->SetSprite(bgNormal);
    if (auto* t = Child<engine::Text>(old->gameObject(), "Text")) t->SetColor(red);
  }
  selectRect = {};
  selectItem = nullptr;
  if (!wasSelected) {
    if (auto* bg = button->GetComponent<engine::Image>()) bg->SetSprite(bgSelect);
    if (auto* t = Child<engine::Text>(button->gameObject(), "Text")) t->SetColor(glm::vec4(1));
    selectRect = engine::Ref<engine::Button>(button);
    selectItem = std::move(tier);
  }
  RefreshProgress();
}

void WXCashPanel::RefreshProgress() {
  auto hide = [&]() {
    if (proObj) proObj->SetActive(false);
  };
  if (!selectItem) {
    if (cashButton) cashButton->SetInteractable(false);
    hide();
    return;
  }
  const double need = Need(*selectItem);
  const double value = LocalPlayer::GetSurplusValue();
  // Enabled even for a tier that will be turned down, so that OnCash can tell the player why.
  if (cashButton) cashButton->SetInteractable(true);
  // The bar appears only when the chips cover the tier but the surplus value does not. For a 5
  // yuan tier with 60,000 chips and a value of 2, it shows 40%.
  if (!(Yuan() >= need && value < need && !FirstWithdrawal(*selectItem))) {
    hide();
    return;
  }
  if (proObj) proObj->SetActive(true);
  const double ratio = std::min(1.0, std::max(0.0, value / need));
  // The width runs from 60 to 594: a ratio of 0.4 gives 0.4 × 534 + 60 = 273.6. With no value the
  // bar gets no width at all, not the 60 it would otherwise start with.
  if (pro) pro->SetSizeDelta(value > 0 ? glm::vec2(static_cast<float>(ratio * 534 + 60), 54) : glm::vec2(0, 54));
  if (textPro) textPro->SetText(FormatUtils::Format("{0}%", std::max(0, static_cast<int>(ratio * 100))));
}

void WXCashPanel::ShowGuide() {
  if (!guide) return;
  // The hint is for a player who has not withdrawn yet and holds at least kGuideChips.
  if (LocalPlayer::GetUserCashTotalMoney() > 0 || LocalPlayer::GetChips() < kGuideChips) return;
  guide->SetActive(true);
  UIAdBase::Pulse(guide->transform(), 0.8f);
}

void WXCashPanel::HideGuide() {
  // OnHide, OnCash and OnClose can each call this in turn; once the guide is inactive there is
  // nothing left to stop.
  if (!guide || !guide->activeSelf()) return;
  UIAdBase::StopPulse(guide->transform());
  guide->SetActive(false);
}

// Returns the first reason that applies, or an empty string when the tier may be applied for. The
// null check has to stay first, since the later tests read the tier.
std::string WXCashPanel::OldRefusal(const std::shared_ptr<CashItem>& tier) {
  if (!tier) return kNoSelection;
  // Here -1 counts as used up, while the new layout has a message of its own for it.
  if (tier->surplus <= 0) return kNoSurplus;
  if (Yuan() < Need(*tier)) return kNoBalance;
  if (LocalPlayer::GetDailyCashCount() >= kDailyCashLimit) return kDailyCap;
  if (!(LocalPlayer::GetSurplusValue() >= Need(*tier) || FirstWithdrawal(*tier))) return kProgress;
  return "";
}

void WXCashPanel::OnCash() {
  if (loading) return;
  HideGuide();
  if (const std::string refusal = OldRefusal(selectItem); !refusal.empty()) return Toast::Message(refusal);
  // selectItem is set at this point, because OldRefusal refuses a null tier.
  Apply(selectItem->id, false);
}

// ---- new layout ----

void WXCashPanel::RefreshNewItems() {
  const auto tiers = LocalPlayer::GetCashItems();
  const size_t n = tiers ? tiers->size() : 0;
  // Rows are added when the list grows and kept when it shrinks: going from five tiers to three
  // hides the last two for later use. Without a template, only the rows already there are filled.
  while (reuseItems.size() < n && rowTemplate) {
    reuseItems.emplace_back(engine::Instantiate(rowTemplate.Get(), scrollContent ? scrollContent->transform() : nullptr));
  }
  for (size_t i = 0; i < reuseItems.size(); ++i) {
    GameObject* row = reuseItems[i].Get();
    if (row == nullptr) continue;
    if (i >= n) {
      row->SetActive(false);
      continue;
    }
    if (scrollContent && row->transform()->parent() != scrollContent->transform()) {
      row->transform()->SetParent(scrollContent->transform());
    }
    row->SetActive(true);
    RefreshNewItem(row, (*tiers)[i]);
  }
  // Runs after the loop, once every row has its final text and visibility.
  if (scrollContent) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(scrollContent.Get());
}

void WXCashPanel::RefreshNewItem(GameObject* row, const std::shared_ptr<CashItem>& tier) {
  if (auto* t = Child<engine::Text>(row, "Title")) {
    t->SetText(FormatUtils::Format("消耗<color=#FE1E68>{0}</color>红包券", tier->chips));
  }
  if (auto* t = Child<engine::Text>(row, "Icon/Text")) t->SetText(FormatUtils::Format("{0}<size=31>元</size>", tier->money));
  const bool available = Available(*tier);
  // The cases go from the hardest obstacle down, and the first match sets the text. The tap itself
  // goes through NewRefusal, which also looks at the daily count and the ads still to watch.
  if (auto* desc = Child<engine::Text>(row, "Desc")) {
    if (!available) desc->SetText("明日可再次提现");
    else if (LocalPlayer::GetChips() < tier->chips) desc->SetText("红包券不足");
    else if (NeedsEarlierTier(tier->id) && LocalPlayer::GetCashSurplusCount(tier->id - 1, true) > 0) desc->SetText(kEarlierFirst);
    else desc->SetText("条件满足，立即提现");
  }
  if (GameObject* tom = ChildObject(row, "TomDesc")) tom->SetActive(!available);
  auto* button = Child<engine::Button>(row, "Cash");
  if (button == nullptr) return;
  button->gameObject()->SetActive(available);
  // Removed before the early return, so a reused row whose tier is now unavailable does not keep
  // the handler of the tier it showed before.
  button->onClick.RemoveAllListeners();
  if (!available) return;
  engine::Ref<WXCashPanel> self(this);
  button->onClick.AddListener([self, tier]() {
    if (self) self->OnCashClicked(tier);
  });
}

std::string WXCashPanel::NewRefusal(const std::shared_ptr<CashItem>& tier) {
  if (!tier || !Available(*tier)) return kNoSurplus;
  if (Yuan() < Need(*tier)) return kNoBalance;
  if (LocalPlayer::GetDailyCashCount() > kDailyCashLimit - 1) return kDailyCap;
  // The earlier tier is the one with the id just below: tier 403, if it needs one, is refused
  // while 402 has withdrawals left.
  if (NeedsEarlierTier(tier->id) && LocalPlayer::GetCashSurplusCount(tier->id - 1, true) > 0) return kEarlierFirst;
  // The number of ads still to watch goes into the message; 0 lets the check go on.
  if (const int32_t left = LocalPlayer::GetCashLeftAdLimit(tier->id); left >= 1) {
    return FormatUtils::Format(kWatchAds, left);
  }
  // Tested last, so a shortage of chips or a reached daily limit is named before the tier's own
  // cap.
  if (tier->surplus == -1) return kTierCap;
  return "";
}

void WXCashPanel::OnCashClicked(std::shared_ptr<CashItem> tier) {
  if (loading || !tier) return;
  if (const std::string refusal = NewRefusal(tier); !refusal.empty()) return Toast::Message(refusal);
  Apply(tier->id, true);
}

// ---- both layouts ----

void WXCashPanel::Apply(int32_t id, bool newLayout) {
  // Set before the request goes out, so a second tap cannot send another one while the first is
  // open.
  loading = true;
  ShowWaiting(true);
  engine::Ref<WXCashPanel> self(this);
  // The layout travels with the request, so the answer repaints the one that asked.
  ApiManager::CashApply(id, [self, newLayout](std::shared_ptr<::CashApply> a) {
    if (self) self->OnServer(a, newLayout);
  });
  ShowInterstitial(kInterType, true);
}

void WXCashPanel::OnServer(const std::shared_ptr<::CashApply>& answer, bool newLayout) {
  // Released before the answer is looked at, so a failed request also gives the buttons back.
  loading = false;
  ShowWaiting(false);
  if (!answer) return Toast::Message(kFailed);
  Toast::Message(kSucceeded);
  // Balance and tiers are stored before RefreshAll, which reads both from LocalPlayer.
  LocalPlayer::UpdateBalance(answer->balance);
  LocalPlayer::UpdateCashInfo(answer->cash);
  isCashNew = newLayout;
  RefreshAll();
}

void WXCashPanel::OnRecord() {
  if (loading) return;
  if (UIManager* ui = UIManager::Instance()) ui->ShowCashHistory();
}

void WXCashPanel::OnGetPro() {
  if (loading) return;
  if (UIManager* ui = UIManager::Instance()) ui->ShowCashPro();
}

void WXCashPanel::OnClose() {
  // The panel cannot be closed from its button while a withdrawal is pending, which keeps it up to
  // show the result.
  if (loading) return;
  HideGuide();
  UIManager::Back(true);
}
