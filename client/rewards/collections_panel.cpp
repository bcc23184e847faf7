/*
 * Draws the redeem balance and the exchange list from LocalPlayer and runs the two server
 * operations that change them: trading collected items for progress, and applying for the cash
 * once the progress is full. An exchange goes from its button through OnExchangeClicked to
 * OpenExchange, which raises a packet panel; the packet's open hook then calls Exchange to claim
 * it. The answers of both operations are stored in LocalPlayer before Draw reads them back. The
 * order field carries the exchange key from OpenExchange to Exchange, and loading locks the
 * panel's actions while a cash application is under way.
 */
#include "client/rewards/collections_panel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <system_error>

#include "client/ads/advertising_manager.h"
#include "client/config/sprite_manager.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/rewards/panel_nodes.h"
#include "client/startup/loading_server.h"
#include "client/startup/sdk_manager.h"
#include "client/ui/button_click_effect.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

using panel_nodes::Child;
using panel_nodes::ChildObject;

namespace {

// The icons' places in a half: one needed item sits centred, two side by side.
constexpr glm::vec2 kIconCentre{0, 106};
constexpr glm::vec2 kIconLeft{-80, 106};
constexpr glm::vec2 kIconRight{80, 106};

// What lowers the title bar again once a packet panel this panel raised closes.
bool LowerTitle() {
  if (UIManager* ui = UIManager::Instance()) ui->ResetTitleSibing();
  return false;
}

// Sets an absolute height and keeps x, so repeated calls do not add up.
void Lift(engine::RectTransform* rect, float y) {
  if (rect) rect->SetAnchoredPosition(glm::vec2(rect->anchoredPosition().x, y));
}

void DrawIcon(engine::GameObject* icon, glm::vec2 at, const std::string& id, int32_t need) {
  if (icon == nullptr) return;
  icon->SetActive(true);
  if (auto* rect = icon->GetComponent<engine::RectTransform>()) rect->SetAnchoredPosition(at);
  SpriteManager* sprites = SpriteManager::Instance();
  auto* image = icon->GetComponent<engine::Image>();
  if (image && sprites) {
    // An id that does not start with a number gives 0 here and so takes the sprite of type 0.
    const auto type = static_cast<CollectionType>(std::atoi(id.c_str()));
    image->SetSprite(SpriteManager::Art(sprites->GetCollectionSprite(type)));
  }
  // Shows owned against needed, such as "3/5"; the owned count is not capped, so "7/5" can appear.
  panel_nodes::SetChildText(icon, "Text", FormatUtils::Format("{0}/{1}", LocalPlayer::GetRedeemItemCount(id), need));
}

}  // namespace

std::string CollectionsPanel::BalanceText(const std::string& cash) {
  return "<size=48>约</size><b>" + cash + "</b><size=48>元</size>";
}

std::string CollectionsPanel::DescText(int32_t progress) {
  // The clamp keeps the missing share between 0 and 100: progress 30 leaves 70, and 120 leaves 0
  // rather than -20.
  return FormatUtils::Format("兑换红包可增加提现进度，还差{0}%可提现", 100 - std::clamp(progress, 0, 100));
}

glm::vec2 CollectionsPanel::FillSize(int32_t progress) {
  // A progress below 0 would draw a bar of negative width; it shows as empty.
  const int32_t p = std::clamp(progress, 0, 100);
  // At 50 the bar is half of kFillWidth plus kFillStart. Zero is handled apart, since the formula
  // would still draw a stub as wide as kFillStart.
  return glm::vec2(p == 0 ? 0.0f : static_cast<float>(p) / 100.0f * kFillWidth + kFillStart, kFillHeight);
}

std::optional<int32_t> CollectionsPanel::ParseOrder(const std::string& key) {
  int32_t value = 0;
  const char* end = key.data() + key.size();
  const auto [stop, err] = std::from_chars(key.data(), end, value);
  // The whole key must be consumed, which refuses "12a", and a number too large for int32_t comes
  // back as an error. Zero and negative numbers are no orders either.
  if (err != std::errc() || stop != end || value <= 0) return std::nullopt;
  // "01" reads as 1, but the server keeps the exchange under "01" and would not find "1".
  if (std::to_string(value) != key) return std::nullopt;
  return value;
}

double CollectionsPanel::ReadCash(const std::string& cash) {
  double value = 0;
  const char* end = cash.data() + cash.size();
  const auto [stop, err] = std::from_chars(cash.data(), end, value);
  // from_chars also accepts "inf" and "nan", hence the finite test. Text that is not wholly a
  // number counts as no money.
  if (err != std::errc() || stop != end || !std::isfinite(value)) return 0;
  return value;
}

std::optional<std::string> CollectionsPanel::CashRefusal(int32_t progress, const std::string& cash) {
  // Progress is tested first, so a player short of both is told about the progress.
  if (progress < 100) return std::string(kProgressNotFull);
  if (ReadCash(cash) < kLeastCash) return std::string(kCashTooLow);
  return std::nullopt;
}

bool CollectionsPanel::CanExchange(const RedeemItem& exchange) {
  // all_of is true for an empty list, so an exchange that names no items would otherwise pass as
  // affordable.
  if (!exchange.items || exchange.items->empty()) return false;
  return std::all_of(exchange.items->begin(), exchange.items->end(), [](const auto& need) {
    return LocalPlayer::GetRedeemItemCount(need.first) >= need.second;
  });
}

void CollectionsPanel::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  map.Remap(content);
  map.Remap(item);
  map.Remap(top);
  map.Remap(balance);
  map.Remap(desc);
  map.Remap(pro);
  map.Remap(rule);
  for (auto& row : list) map.Remap(row);
  // Awake must run again to add the clone's listeners; it keeps the references remapped above,
  // because it looks up only empty ones.
  wired_ = false;
}

void CollectionsPanel::Awake() {
  if (wired_) return;
  wired_ = true;
  engine::GameObject* root = gameObject();
  if (!content) content = Child<engine::RectTransform>(root, kContentPath);
  if (!item) item = ChildObject(root, kItemPath);
  if (!top) top = ChildObject(root, kTopPath);
  if (!balance) balance = Child<engine::Text>(root, kBalancePath);
  if (!desc) desc = Child<engine::Text>(root, kDescPath);
  if (!pro) pro = Child<engine::RectTransform>(root, kProPath);
  if (!rule) rule = Child<RulePanel>(root, kRulePath);
  // The sheet's box moves aside for the native ad, not its dimmed backdrop.
  if (rule && !rule->aniRect) rule->aniRect = Child<engine::RectTransform>(rule->gameObject(), "Content");
  // The template lies in the layout itself and must not show as a row. Copies made from it are
  // switched on in DrawContent.
  if (item) item->SetActive(false);
  const std::pair<const char*, void (CollectionsPanel::*)()> buttons[] = {
      {"Content/Top/Cash", &CollectionsPanel::OnCash},
      {"Content/Top/RuleButton", &CollectionsPanel::OnRule},
      {"Content/Close", &CollectionsPanel::Close},
      {"Rule/Content/Close", &CollectionsPanel::CloseRule}};
  for (const auto& [path, handler] : buttons) {
    if (auto* b = Child<engine::Button>(root, path)) b->onClick.AddListener(this, handler);
  }
}

void CollectionsPanel::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  ApiManager::RedeemInfo([](std::shared_ptr<RedeemBalance> answer) {
    if (answer) LocalPlayer::UpdateRedeemInfo(answer->redeem);
  });
  SdkManager::TrackEvent(kOpenEvent);
  Draw();
}

void CollectionsPanel::Draw() {
  DrawBalance();
  DrawContent();
}

void CollectionsPanel::DrawBalance() {
  const int32_t p = std::min(100, LocalPlayer::GetRedeemProgress());
  if (balance) balance->SetText(BalanceText(LocalPlayer::GetRedeemCash()));
  if (desc) desc->SetText(DescText(p));
  if (pro) pro->SetSizeDelta(FillSize(p));
}

void CollectionsPanel::DrawContent() {
  const std::vector<wire::Ptr<RedeemItem>> exchanges = LocalPlayer::GetRedeemItems();
  // Two exchanges share a row, rounded up: 5 exchanges need 3 rows. If 4 rows exist already, the
  // loop still visits the fourth in order to hide it.
  const size_t rows = std::max((exchanges.size() + 1) / 2, list.size());
  engine::Transform* parent = content ? content->transform() : nullptr;
  for (size_t i = 0; i < rows; ++i) {
    if (i >= list.size()) {
      // Without a template no further rows can be made; the existing ones have been drawn by now.
      if (!item) break;
      list.emplace_back(engine::Instantiate(item.Get(), parent));
    }
    engine::GameObject* row = list[i].Get();
    if (row == nullptr) continue;
    // Row 0 holds exchanges 0 and 1, row 1 holds 2 and 3.
    const size_t left = 2 * i, right = 2 * i + 1;
    if (left >= exchanges.size()) {
      row->SetActive(false);
      continue;
    }
    if (parent && row->transform()->parent() != parent) row->transform()->SetParent(parent, false);
    row->SetActive(true);
    DrawHalf(ChildObject(row, "left"), *exchanges[left]);
    engine::GameObject* half = ChildObject(row, "right");
    if (right < exchanges.size()) {
      DrawHalf(half, *exchanges[right]);
    } else if (half) {
      // With an odd number of exchanges the last row has no right one, and a reused row may still
      // show an old one there.
      half->SetActive(false);
    }
  }
  // Done once after the loop, when all rows have been added, shown or hidden.
  if (content) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(content.Get());
}

void CollectionsPanel::DrawHalf(engine::GameObject* half, const RedeemItem& exchange) {
  if (half == nullptr || !exchange.items) return;
  half->SetActive(true);
  engine::GameObject* icon1 = ChildObject(half, "Icon1");
  engine::GameObject* icon2 = ChildObject(half, "Icon2");
  auto need = exchange.items->begin();
  if (exchange.items->size() == 1) {
    DrawIcon(icon1, kIconCentre, need->first, need->second);
    if (icon2) icon2->SetActive(false);
  } else {
    // Only two icons fit; a third needed item is still required by CanExchange.
    DrawIcon(icon1, kIconLeft, need->first, need->second);
    ++need;
    DrawIcon(icon2, kIconRight, need->first, need->second);
  }
  panel_nodes::SetChildText(half, "Text", FormatUtils::Format("进度+{0}%", exchange.progress));
  auto* button = Child<engine::Button>(half, "Button");
  if (button == nullptr) return;
  // An exchange under a key the server would not know again is never offered for a video.
  const bool enough = CanExchange(exchange) && ParseOrder(exchange.order).has_value();
  button->SetInteractable(enough);
  // Rows are reused, so the listener of an earlier draw has to go, or one tap would start two
  // exchanges. This comes before the early return so that a disabled button keeps no old action.
  button->onClick.RemoveAllListeners();
  if (!enough) return;
  if (auto* effect = button->GetComponent<ButtonClickEffect>()) effect->ResetClickSound();
  engine::Ref<CollectionsPanel> self(this);
  // The listener outlives the list that DrawContent holds, so it owns a copy of the exchange
  // instead of a reference.
  auto shared = std::make_shared<RedeemItem>(exchange);
  button->onClick.AddListener([self, shared]() {
    if (CollectionsPanel* panel = self.Get()) panel->OnExchangeClicked(*shared);
  });
}

void CollectionsPanel::OnExchangeClicked(const RedeemItem& exchange) {
  if (loading) return;
  // The counts may have changed since the button was drawn.
  if (!CanExchange(exchange)) {
    Toast::Message(kNotEnough);
    return;
  }
  OpenExchange(exchange);
}

void CollectionsPanel::OpenExchange(const RedeemItem& exchange) {
  // The open hook receives just the packet, so the key waits here until Exchange reads it.
  order = exchange.order;
  RedPacket packet;
  packet.ad = true;
  packet.title = kPacketTitle;
  packet.chips = 0;
  packet.big = false;
  packet.pop = true;
  packet.adType = kAdType;
  packet.callback = LowerTitle;
  engine::Ref<CollectionsPanel> self(this);
  // Runs later, when this panel may be gone. The packet must still get its answer, so
  // opened(false) is called in that case.
  packet.open = [self](RedPacket& opening) {
    if (CollectionsPanel* panel = self.Get()) {
      panel->Exchange(opening);
    } else if (opening.opened) {
      opening.opened(false);
    }
  };
  UIManager* ui = UIManager::Instance();
  if (ui == nullptr) return;
  // The title is tied to the packet panel only if one was really shown; LowerTitle undoes this
  // when it closes.
  if (UIBase* shown = ui->ShowRedPacket(std::any(packet))) ui->SetTitleSibing(shown->transform());
}

// Claims the exchange for the ad that was watched. Each way out reports through opened when it is
// set: false for an unusable key or a failed request, true once the server has accepted.
void CollectionsPanel::Exchange(RedPacket& opening) {
  // The answer arrives after this call returns, when the referenced packet may no longer exist, so
  // the callback works on a copy.
  RedPacket shown = opening;
  const std::optional<int32_t> number = ParseOrder(order);
  if (!number) {
    // A key the server cannot have meant: the video was watched, but nothing is claimed.
    engine::Log::Warning("collections: exchange key \"{}\" is not an order number", order);
    if (shown.opened) shown.opened(false);
    return;
  }
  LoadingServer::Show(kOverlayDelay);
  engine::Ref<CollectionsPanel> self(this);
  const AdInfo& ad = opening.adInfo;
  const auto worth = static_cast<float>(ad.network_worth);
  ApiManager::Redeem(*number, ad.ad_source, ad.network_id, ad.network_worth,
                     [self, shown, worth](std::shared_ptr<RedeemBalance> answer) mutable {
                       // Taken down before the answer is examined, so a failure does not leave the
                       // overlay standing.
                       LoadingServer::Hide();
                       // On failure the stored balance, the item counts and the rows stay as they
                       // were.
                       if (!answer) {
                         if (shown.opened) shown.opened(false);
                         return;
                       }
                       if (shown.opened) shown.opened(true);
                       Toast::Message(kExchanged);
                       LocalPlayer::UpdateRedeemInfo(answer->redeem);
                       // Read from the balance the packet's video was paid against.
                       shown.chips = LocalPlayer::GetNextRpNormal(worth);
                       shown.callback = LowerTitle;
                       if (UIManager* ui = UIManager::Instance()) {
                         UIBase* reward = ui->ShowRedPacketReward(std::any(shown));
                         // Releases the title from the first packet before the reward panel takes
                         // it; if no reward panel appears, the title is back in its normal place.
                         ui->ResetTitleSibing();
                         if (reward) ui->SetTitleSibing(reward->transform());
                       }
                       // Must stay below GetNextRpNormal, which would otherwise compute the chips
                       // from the new balance.
                       LocalPlayer::UpdateBalance(answer->balance);
                       // The stored state is updated even if the panel has gone; only the redraw
                       // depends on it.
                       if (CollectionsPanel* panel = self.Get()) panel->Draw();
                     });
}

void CollectionsPanel::OnCash() {
  if (loading) return;
  // Refuses locally, with the reason, before any request is sent.
  if (auto refusal = CashRefusal(LocalPlayer::GetRedeemProgress(), LocalPlayer::GetRedeemCash())) {
    Toast::Message(*refusal);
    return;
  }
  // Set before the request, so a second tap cannot apply twice. Exchanges, the rule sheet and
  // Close are held off by the same flag.
  loading = true;
  LoadingServer::Show(kOverlayDelay);
  engine::Ref<CollectionsPanel> self(this);
  ApiManager::RedeemApply([self](std::shared_ptr<RedeemBalance> answer) {
    LoadingServer::Hide();
    CollectionsPanel* panel = self.Get();
    // Cleared before the answer is tested, or a failed application would leave the panel locked.
    if (panel) panel->loading = false;
    if (!answer) {
      Toast::Message(kCashFailed);
      return;
    }
    Toast::Message(kCashDone);
    LocalPlayer::UpdateRedeemInfo(answer->redeem);
    LocalPlayer::UpdateBalance(answer->balance);
    if (panel) panel->Draw();
  });
}

void CollectionsPanel::OnRule() {
  if (loading || !rule) return;
  // The sheet lies inside this panel: raising the panel above the title raises the sheet.
  if (UIManager* ui = UIManager::Instance()) ui->SetTitleSibing(transform());
  rule->Show({}, true);
  native = AdvertisingManager::Instance()->ShowNative(kNativeType, this);
  // Without an ad the sheet goes to 0, which also undoes a lift left from an earlier opening.
  PlaceRule(native ? kNativeLift : 0.0f);
}

void CollectionsPanel::CloseRule() {
  if (!rule) return;
  rule->Hide(true);
  if (UIManager* ui = UIManager::Instance()) ui->ResetTitleSibing();
  AdvertisingManager::Instance()->HideNative();
  // The sheet is not moved back here; OnRule places it anew at the next opening.
  native = false;
}

void CollectionsPanel::onNativeClosed() {
  UIAdBase::onNativeClosed();
  native = false;
  // The sheet may still be open when the ad closes, so it returns to its unlifted place at once.
  PlaceRule(0.0f);
}

void CollectionsPanel::PlaceRule(float y) {
  if (rule) Lift(rule->GetAniRectTransform(), y);
}

void CollectionsPanel::Close() {
  // The panel cannot be left through this button until the answer to a cash application has
  // cleared loading.
  if (loading) return;
  UIManager::Back(true);
}
