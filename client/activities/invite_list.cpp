/*
 * Feeds a recycling table view from a small shared state: Attach builds the state and wires the
 * table's callbacks to it, and Show changes the count and the fill and reloads. Attach has to
 * succeed first, since without a state and a table Show does nothing. The list owns the state and
 * the callbacks only watch it.
 */
#include "client/activities/invite_list.h"

#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/table_view.h"

namespace Com::Invite {

void InviteList::Attach(engine::GameObject* scroll, const std::string& templatePath, float rowHeight) {
  auto* rect = scroll ? scroll->GetComponent<engine::ScrollRect>() : nullptr;
  if (rect == nullptr || rect->content() == nullptr) return;
  state_ = std::make_shared<State>();
  state_->rowHeight = rowHeight;
  if (engine::Transform* row = rect->content()->transform()->Find(templatePath)) {
    state_->row = engine::Ref<engine::GameObject>(row->gameObject());
    row->gameObject()->SetActive(false);
  }
  auto* table = scroll->GetComponent<engine::TableView>();
  if (table == nullptr) table = scroll->AddComponent<engine::TableView>();
  table_ = engine::Ref<engine::TableView>(table);
  // A weak pointer lets the table outlive the list: its callbacks then report 0 rows and no cell.
  std::weak_ptr<State> weak = state_;
  table->numberOfCells = [weak](engine::TableView&) {
    auto s = weak.lock();
    return s ? s->count : 0;
  };
  table->cellSize = [weak](engine::TableView&, int) {
    auto s = weak.lock();
    return s ? s->rowHeight : 0.0f;
  };
  table->cellAtIndex = [weak](engine::TableView& view, int index) -> engine::TableViewCell* {
    auto s = weak.lock();
    if (!s || !s->row) return nullptr;
    // A recycled cell still shows its former row, so `fill` must reset whatever varies between
    // rows.
    engine::TableViewCell* cell = view.DequeueReusableCell("row");
    if (cell == nullptr) {
      engine::GameObject* copy = engine::Instantiate(s->row.Get(), s->row->transform()->parent());
      // The template was switched off in Attach, so its copy has to be switched on.
      copy->SetActive(true);
      cell = copy->AddComponent<engine::TableViewCell>();
      cell->reuseIdentifier = "row";
    }
    if (s->fill) s->fill(cell->gameObject(), index);
    return cell;
  };
}

void InviteList::Show(int count, Fill fill) {
  if (!state_ || !table_) return;
  state_->count = count;
  state_->fill = std::move(fill);
  table_->ReloadData();
}

}  // namespace Com::Invite
