/*
 * Lets the player pick one cash tier and withdraw it. Redraw fills the slots from the controller's
 * balance and tier table, a tap moves `selected` through OnSlot, and Redeem asks Refusal before it
 * sends the request. `loading` is held from the request until one of its two callbacks runs;
 * meanwhile the close and history buttons and a second request are ignored.
 */
#include "client/activities/invite_redeem_panel.h"

#include "client/activities/invite_page.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"

namespace Com::Invite {

namespace {
std::string SlotPath(int slot) { return "Bg/mid/Items/item_" + std::to_string(slot); }
}  // namespace

void InviteRedeemPanel::Awake() {
  engine::GameObject* go = gameObject();
  controller_ = engine::Ref<InviteController>(page::ControllerOf(go));
  // The handlers hold a Ref and test it before use, so a tap that arrives after the panel is gone
  // does nothing.
  engine::Ref<InviteRedeemPanel> self(this);
  page::Click(go, "Bg/btn_close", [self] {
    if (self && !self->loading) UIManager::Back(true);
  });
  page::Click(go, "Bg/btn_redeem", [self] {
    if (self) self->Redeem();
  });
  page::Click(go, "Bg/btn_history", [self] {
    if (!self || self->loading) return;
    self->Redraw();
    UIManager::Instance()->ShowInviteRHistory(true);
  });
  for (int slot = 1; slot <= kSlots; ++slot) {
    page::Click(go, SlotPath(slot), [self, slot] {
      if (self) self->OnSlot(slot);
    });
  }
}

void InviteRedeemPanel::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  Redraw();
}

void InviteRedeemPanel::Redraw() {
  engine::GameObject* go = gameObject();
  const float cash = controller_ ? controller_->GetInviteMoney() : 0.0f;
  page::SetText(go, "Bg/top/money/text_money", page::PlainVouchers(cash));
  page::SetText(go, "Bg/top/text_rmb", page::AboutYuan(cash));
  if (auto* row = page::Get<engine::RectTransform>(go, "Bg/top/money")) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(row);
  const auto* tiers = controller_ ? controller_->GetRedeemConfig() : nullptr;
  // The number of tiers decides how many slots show: with 4 tiers, slots 1 to 4 are active and 5
  // and 6 are hidden. The table is keyed by the slot number as text, and a key it lacks shows an
  // amount of 0.
  const int configured = tiers ? static_cast<int>(tiers->size()) : 0;
  for (int slot = 1; slot <= kSlots; ++slot) {
    engine::GameObject* item = page::Find(go, SlotPath(slot));
    UITool::SetActive(item, slot <= configured);
    if (slot > configured) continue;
    const auto it = tiers->find(std::to_string(slot));
    page::SetText(item, "text_amount", FormatUtils::Format("{0}元", it != tiers->end() ? it->second : 0.0f));
    Paint(slot, slot == selected);
  }
  // Only the first drawing preselects slot 1, so a player who has cleared the choice does not get
  // it back on a later redraw.
  if (!drawn_) {
    drawn_ = true;
    if (selected < 0 && configured > 0) OnSlot(1);
  }
}

void InviteRedeemPanel::Paint(int slot, bool on) {
  engine::GameObject* item = page::Find(gameObject(), SlotPath(slot));
  if (item == nullptr) return;
  if (auto* image = item->GetComponent<engine::Image>()) image->SetSprite(on ? selectedSprite : plainSprite);
  if (auto* text = page::Get<engine::Text>(item, "text_amount")) text->SetColor(on ? glm::vec4(1) : kRed);
}

// With slot 2 selected, tapping 3 repaints 2 as plain and 3 as chosen; tapping 3 again clears the
// choice to -1.
void InviteRedeemPanel::OnSlot(int slot) {
  if (selected > 0) Paint(selected, false);
  if (selected == slot) {
    selected = -1;
    return;
  }
  selected = slot;
  Paint(slot, true);
}

std::string InviteRedeemPanel::Refusal() const {
  if (selected < 0) return kChooseTier;
  const std::string tier = std::to_string(selected);
  int32_t left = 0;
  if (const auto* chances = controller_ ? controller_->GetRedeemData() : nullptr) {
    if (auto it = chances->find(tier); it != chances->end()) left = it->second;
  }
  // `left` rises above 0 only through the controller, so past this check controller_ is not null.
  if (left <= 0) return kNoChance;
  // A tier the configuration does not name has no amount to check against: refuse it too.
  const auto* tiers = controller_->GetRedeemConfig();
  if (tiers == nullptr) return kTooLittle;
  const auto yuan = tiers->find(tier);
  if (yuan == tiers->end() || controller_->GetInviteMoney() < yuan->second) return kTooLittle;
  return "";
}

void InviteRedeemPanel::Redeem() {
  if (loading) return;
  if (const std::string refusal = Refusal(); !refusal.empty()) {
    Toast::Message(refusal);
    return;
  }
  // Set before the request goes out, so that a callback running at once can clear it without being
  // overwritten.
  loading = true;
  engine::Ref<InviteRedeemPanel> self(this);
  controller_->InviteRedeem(
      selected,
      [self](float yuan) {
        if (!self) return;
        self->loading = false;
        UIManager::Instance()->ShowInviteRSuccess(yuan);
      },
      [self] {
        if (self) self->loading = false;
      });
  ShowInterstitial("103", true);
}

}  // namespace Com::Invite
