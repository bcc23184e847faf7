/*
 * Draws the player's progress toward the goal and handles the panel's buttons and rules sheet.
 * OnShow draws the stored answer at once, then requests a new one and draws again when it arrives.
 * The text passes through ReadFraction, which feeds both the bar's width and its label. The native
 * flag remembers whether an ad is showing, so the rules sheet opens at the right height.
 */
#include "client/rewards/final_target.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "client/ads/advertising_manager.h"
#include "client/net/api_manager.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {
void Lift(engine::RectTransform* rect, float y) {
  if (rect) rect->SetAnchoredPosition(glm::vec2(rect->anchoredPosition().x, y));
}
}  // namespace

std::optional<float> FinalTarget::ReadFraction(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // The whole text must be one number: "0.42" is read, while an empty text, " 0.42" and "42%" give
  // none. Finite values outside the range are clamped below, so "1.7" becomes 1 and "-0.2" becomes
  // 0.
  const auto [stop, err] = std::from_chars(text.data(), end, value);
  // A stray "nan" or "inf" would otherwise draw a bar of any width.
  if (err != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

std::string FinalTarget::ProgressText(float fraction) {
  if (fraction >= 1.0f) return "100%";
  // Close to the goal two decimals would already read 100.00%.
  if (fraction > 0.9999f) return FormatUtils::FormatF4(fraction * 100.0f) + "%";
  return FormatUtils::FormatF2(fraction * 100.0f) + "%";
}

glm::vec2 FinalTarget::FillSize(float fraction) {
  // Anything above zero gets at least kBarStart, as wide as the bar is high: 0.5 gives 263 + 54 =
  // 317 and 1 gives 580. Zero empties the bar.
  return glm::vec2(fraction <= 0.0f ? 0.0f : fraction * kBarWidth + kBarStart, kBarHeight);
}

void FinalTarget::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(pro);
  map.Remap(proText);
  map.Remap(rule);
  map.Remap(closeButton);
  map.Remap(goButton);
  map.Remap(cashButton);
  map.Remap(ruleButton);
  map.Remap(ruleCloseButton);
  listening_ = false;
}

void FinalTarget::Awake() {
  if (listening_) return;
  listening_ = true;
  if (closeButton) closeButton->onClick.AddListener(this, &FinalTarget::Close);
  if (goButton) goButton->onClick.AddListener(this, &FinalTarget::Close);
  if (cashButton) cashButton->onClick.AddListener(this, &FinalTarget::OnCash);
  if (ruleButton) ruleButton->onClick.AddListener(this, &FinalTarget::OnRule);
  if (ruleCloseButton) ruleCloseButton->onClick.AddListener(this, &FinalTarget::CloseRule);
}

void FinalTarget::OnShow(const std::any& shown) {
  UIBase::OnShow(shown);
  native = AdvertisingManager::Instance()->ShowNative(kNativeType, this);
  Lift(GetAniRectTransform(), native ? kNativeLift : 0.0f);
  // Shows the last known progress while the request runs; before the first answer this draws
  // nothing.
  Draw();
  engine::Ref<FinalTarget> self(this);
  ApiManager::FinalTarget([self](std::shared_ptr<ApiManager::TextMap> answer) {
    FinalTarget* panel = self.Get();
    if (panel == nullptr || !answer) return;
    auto found = answer->find("final_target");
    if (found == answer->end()) return;
    // Stored even if it turns out unreadable; Draw then returns early and the bar and label keep
    // what they showed.
    panel->data = std::make_shared<std::string>(found->second);
    panel->Draw();
  });
}

void FinalTarget::Draw() {
  if (!data) return;
  const std::optional<float> fraction = ReadFraction(*data);
  if (!fraction) return;
  if (pro) pro->SetSizeDelta(FillSize(*fraction));
  if (proText) proText->SetText(ProgressText(*fraction));
}

void FinalTarget::Close() {
  AdvertisingManager::Instance()->HideNative();
  // Both the close and the go button end here, and clear the panel manager instead of stepping
  // back one panel.
  if (UIManager* ui = UIManager::Instance()) ui->Clear();
}

void FinalTarget::OnCash() { Toast::Message("进度满100%后可连续提现30天"); }

void FinalTarget::OnRule() {
  if (loading || !rule) return;
  rule->Show({}, true);
  // The sheet has its own rect, so lifting this panel in OnShow does not place it; it needs the
  // same lift while the ad is up.
  PlaceRule(native ? kNativeLift : 0.0f);
}

void FinalTarget::CloseRule() {
  if (!rule) return;
  rule->Hide(true);
  PlaceRule(0.0f);
}

void FinalTarget::onNativeClosed() {
  UIBase::onNativeClosed();
  // Without this the next OnRule would still lift the sheet for an ad that is gone.
  native = false;
  PlaceRule(0.0f);
}

void FinalTarget::PlaceRule(float y) {
  if (rule) Lift(rule->GetAniRectTransform(), y);
}
