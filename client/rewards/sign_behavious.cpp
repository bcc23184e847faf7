/*
 * Draws the streak milestones and sends the player's claims to the host through IInterface.
 * Refresh takes the host's current record, matches milestones to slots by order and leaves each
 * slot's look to RefreshSlot, which also wires the claim button. A tap runs Claim, which locks the
 * view with the loading flag until the host answers and then refreshes. SetInterface must come
 * before any of this; without a host the calls do nothing.
 */
#include "client/rewards/sign_behavious.h"

#include <algorithm>

#include "client/ads/ui_ad_base.h"
#include "client/rewards/panel_nodes.h"
#include "client/util/format_utils.h"
#include "engine/core/object_ops.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace CustomSignView {

using panel_nodes::Child;
using panel_nodes::ChildObject;
using panel_nodes::SetChildActive;
using panel_nodes::SetChildText;

namespace {
const glm::vec4 kOpenedCash(254 / 255.0f, 76 / 255.0f, 134 / 255.0f, 1);
}

bool SignBehavious::CanClaimed(const std::shared_ptr<CustomSign>& record) {
  if (!record || !record->status || record->status->empty()) return false;
  for (const auto& [order, m] : *record->status) {
    // With a streak of 5, an unclaimed milestone at day 3 counts and one at day 7 does not.
    if (m && m->day_count <= record->days && m->claimed != 1) return true;
  }
  return false;
}

void SignBehavious::OnCloned(const engine::CloneMap& map) {
  for (auto& r : rects) map.Remap(r);
  map.Remap(days);
  map.Remap(surpuls);
  // The copy must not act through the original's host; it stays idle until SetInterface is called
  // on it.
  interface = nullptr;
}

void SignBehavious::Refresh() {
  if (interface == nullptr) return;
  const std::shared_ptr<CustomSign> r = interface->GetServerData();
  const int32_t streak = r ? r->days : 0;
  if (days) days->SetText(FormatUtils::Format("{0}<size=54>天</size>", streak));
  if (surpuls) {
    surpuls->SetText(FormatUtils::Format("转<color=#FE1E68>{0}</color>次转盘，即可完成今日打卡", r ? r->need_spin : 0));
  }
  // Shared by the slots of one pass, so that only the first locked milestone is marked as running.
  bool runningShown = false;
  for (size_t i = 0; i < rects.size(); ++i) {
    engine::GameObject* slot = rects[i].Get();
    if (slot == nullptr) continue;
    const int32_t order = static_cast<int32_t>(i) + 1;
    std::shared_ptr<CustomSignItem> m;
    if (r && r->status) {
      // The record keys milestones by decimal text starting at "1", so slot index 0 looks up "1".
      // A slot without a milestone is hidden below.
      const auto it = r->status->find(std::to_string(order));
      if (it != r->status->end()) m = it->second;
    }
    slot->SetActive(m != nullptr);
    if (m) RefreshSlot(slot, order, *r, *m, runningShown);
  }
}

void SignBehavious::RefreshSlot(engine::GameObject* slot, int32_t order, const CustomSign& r, const CustomSignItem& m,
                                bool& runningShown) {
  const bool claimed = m.claimed == 1;
  const bool locked = r.days < m.day_count;
  const bool opened = claimed && !locked;
  if (auto* cash = Child<engine::Text>(slot, "Cash")) {
    cash->SetText(m.cash + "<size=48>元</size>");
    cash->SetColor(opened ? kOpenedCash : glm::vec4(1));
  }
  SetChildText(slot, "Continue", FormatUtils::Format("连续打卡{0}天", m.day_count));
  SetChildActive(slot, "Opened", opened);
  SetChildActive(slot, "Close", !opened);
  // With a streak of 5 and milestones at days 3, 7 and 15, the second slot shows Running and the
  // third does not.
  SetChildActive(slot, "Running", locked && !runningShown);
  if (locked) runningShown = true;

  if (engine::GameObject* icon = ChildObject(slot, "Close/Icon")) {
    const bool claimable = !claimed && !locked;
    icon->SetActive(claimable);
    // Slots are redrawn after each claim. Stopping first keeps pulses from piling up and ends the
    // pulse of an icon that can no longer be claimed.
    UIAdBase::StopPulse(icon->transform());
    if (claimable) UIAdBase::Pulse(icon->transform(), 0.9f);
    if (auto* button = icon->GetComponent<engine::Button>()) {
      // Earlier redraws left a listener here; without this, one tap would call Claim once for each
      // of them.
      button->onClick.RemoveAllListeners();
      engine::Ref<SignBehavious> self(this);
      button->onClick.AddListener([self, order]() {
        if (self) self->Claim(order);
      });
    }
  }
  engine::GameObject* pro = ChildObject(slot, "Close/Pro");
  if (pro == nullptr) return;
  pro->SetActive(!claimed && locked);
  // The progress bar is for locked milestones only; otherwise it is hidden and there is nothing to
  // measure.
  if (!(!claimed && locked)) return;
  SetChildText(pro, "Count", FormatUtils::Format("{0}/{1}", r.days, m.day_count));
  auto* bg = Child<engine::RectTransform>(pro, "Bg");
  auto* fill = Child<engine::RectTransform>(pro, "Bg/Pro");
  if (bg == nullptr || fill == nullptr) return;
  // The full width of the fill: the background less 6, but at least 198. A background of 206 gives
  // 200.
  const float f = std::max(bg->size().x - 6, kMinFill);
  // At day 3 of 7 with a full width of 200 the fill is about 85.7 wide. The max keeps a day count
  // of 0 from dividing by zero, and the min keeps the fill inside the full width.
  const float width = std::min(f, f * static_cast<float>(r.days) / static_cast<float>(std::max(1, m.day_count)));
  // A size change keeps the pivot where it is: the growth splits between the two corners.
  fill->SetSizeDelta({width, kFillHeight});
}

void SignBehavious::Claim(int32_t order) {
  if (loading || interface == nullptr) return;
  if (order < 1 || order > static_cast<int32_t>(rects.size())) return;
  const std::shared_ptr<CustomSign> r = interface->GetServerData();
  if (!r || !r->status || r->status->find(std::to_string(order)) == r->status->end()) return;
  interface->Loading(2);
  // Raised before Apply, so that an answer arriving during the call can clear it for good instead
  // of being overwritten.
  loading = true;
  interface->ShowInterstitial(kInterType);
  engine::Ref<SignBehavious> self(this);
  interface->Apply(order, [self](std::shared_ptr<CustomSign> record) {
    if (!self) return;
    if (self->interface) self->interface->DisLoading();
    self->loading = false;
    // Refresh draws from GetServerData, not from the record passed here, so the host must store
    // the new record before calling back. It also runs after a failed claim; only the message
    // needs a record.
    self->Refresh();
    if (record && self->interface) self->interface->Message(kClaimed);
  });
}

void SignBehavious::Close() {
  if (loading || interface == nullptr) return;
  interface->Close();
}

void SignBehavious::Goto() {
  if (loading || interface == nullptr) return;
  interface->SignGo();
}

}  // namespace CustomSignView
