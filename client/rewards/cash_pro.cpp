/*
 * Connects five buttons to their handlers: four clear the panels and lead on to a way of earning,
 * the fifth goes back. Awake wires them by name, and the title's sibling place is tied to this
 * panel from show until the hide animation ends.
 */
#include "client/rewards/cash_pro.h"

#include "client/rewards/panel_nodes.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace {

// Closes every panel, then takes the player to one way of earning.
void ClearThen(const std::function<void(UIManager*)>& next) {
  UIManager* ui = UIManager::Instance();
  if (ui == nullptr) return;
  // Clear must come first, or it would close the panel that next opens.
  ui->Clear();
  next(ui);
}

}  // namespace

// The buttons are the panel's children by these names in its layout.
constexpr std::pair<const char*, void (CashPro::*)()> kButtons[] = {
    {"Auto", &CashPro::OnOpenAuto}, {"Score", &CashPro::ClaimScore}, {"Redeem", &CashPro::Redeem},
    {"Bubble", &CashPro::Bubble},   {"Close", &CashPro::Close}};

void CashPro::Awake() {
  // A second run would add the listeners again, and one tap would then act twice.
  if (wired_) return;
  wired_ = true;
  for (const auto& [name, handler] : kButtons) {
    if (auto* b = panel_nodes::Child<engine::Button>(gameObject(), name)) b->onClick.AddListener(this, handler);
  }
}

void CashPro::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  // Lets the clone's own Awake wire its buttons; a true flag carried over would skip that.
  wired_ = false;
}

void CashPro::OnShow(const std::any& data) {
  UIBase::OnShow(data);
  if (UIManager* ui = UIManager::Instance()) ui->SetTitleSibing(transform());
}

void CashPro::OnHideAnimatorFinished() {
  UIBase::OnHideAnimatorFinished();
  if (UIManager* ui = UIManager::Instance()) ui->ResetTitleSibing();
}

void CashPro::OnOpenAuto() {
  ClearThen([](UIManager* ui) { ui->ShowAutoCut(); });
}

void CashPro::ClaimScore() {
  ClearThen([](UIManager*) {
    // Calling an empty std::function throws, so an uninstalled hook is skipped.
    if (onScoreClicked) onScoreClicked();
  });
}

void CashPro::Redeem() {
  ClearThen([](UIManager* ui) { ui->ShowCollectionsPanel(); });
}

void CashPro::Bubble() {
  ClearThen([](UIManager*) {
    if (onBubbleClick) onBubbleClick();
  });
}

void CashPro::Close() { UIManager::Back(true); }
