/*
 * Shows a long list with few objects by building cells just for the rows that overlap the
 * viewport. ReloadData asks for the row count and heights and turns them into a table of row tops;
 * Refresh, run on each LateUpdate, compares the scroll offset with that table, parks cells that
 * left the view and asks cellAtIndex for the missing ones. That callback can take a parked cell
 * back through DequeueReusableCell. Changes in the data need a ReloadData call, since Refresh
 * reacts to offset and view height.
 */
#include "engine/ui/table_view.h"

#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

#include <algorithm>

namespace engine {

// The visible and parked cells are left out, so a copy doesn't share row objects with its source
// and fills itself in Start.
TableView::TableView(const TableView& other)
    : Behaviour<TableView>(other),
      numberOfCells(other.numberOfCells),
      cellSize(other.cellSize),
      cellAtIndex(other.cellAtIndex),
      spacing(other.spacing) {}

ScrollRect* TableView::scroll() const { return GetComponent<ScrollRect>(); }

void TableView::Start() { ReloadData(); }

TableViewCell* TableView::DequeueReusableCell(const std::string& identifier) {
  auto it = parked_.find(identifier);
  if (it == parked_.end()) return nullptr;
  auto& list = it->second;
  while (!list.empty()) {
    Ref<TableViewCell> cell = list.back();
    list.pop_back();
    // Entries whose reference no longer holds a cell are discarded on the way. The returned cell
    // is still inactive; Refresh activates it.
    if (cell) return cell.Get();
  }
  return nullptr;
}

void TableView::Park(TableViewCell* cell) {
  if (!cell) return;
  cell->gameObject()->SetActive(false);
  cell->index = -1;
  parked_[cell->reuseIdentifier].emplace_back(cell);
}

void TableView::ReloadData() {
  for (auto& [_, cell] : visible_) Park(cell.Get());
  visible_.clear();
  const int n = numberOfCells ? std::max(0, numberOfCells(*this)) : 0;
  tops_.assign(static_cast<size_t>(n), 0);
  sizes_.assign(static_cast<size_t>(n), 0);
  float y = 0;
  for (int i = 0; i < n; ++i) {
    const float h = cellSize ? std::max(0.0f, cellSize(*this, i)) : 0;
    tops_[static_cast<size_t>(i)] = y;
    sizes_[static_cast<size_t>(i)] = h;
    // The gap goes between rows and not after the last: heights 40 and 60 with spacing 10 give
    // tops 0 and 50 and a total of 110.
    y += h + (i + 1 < n ? spacing : 0);
  }
  total_ = y;
  if (ScrollRect* s = scroll()) {
    if (RectTransform* content = s->content()) {
      content->SetSizeWithCurrentAnchors(RectAxis::Vertical, total_);
    }
  }
  // An offset no real scroll position has, so the Refresh below gets past its unchanged check.
  lastOffset_ = -1e30f;
  Refresh();
}

void TableView::ScrollToIndex(int index) {
  ScrollRect* s = scroll();
  if (!s || !s->content() || index < 0 || index >= static_cast<int>(tops_.size())) return;
  const float view = s->viewport() ? s->viewport()->rect().height : 0;
  // Stops at the content's end: with a total of 1000 and a view of 300, a row at 900 scrolls to
  // 700.
  const float offset = std::clamp(tops_[static_cast<size_t>(index)], 0.0f, std::max(0.0f, total_ - view));
  RectTransform* content = s->content();
  // The content hangs from the view's top: its anchored y is the scrolled distance.
  content->SetAnchoredPosition({content->anchoredPosition().x, offset});
  s->StopMovement();
  Refresh();
}

void TableView::LateUpdate() { Refresh(); }

void TableView::Refresh() {
  ScrollRect* s = scroll();
  if (!s || !s->content() || !s->viewport() || !cellAtIndex) return;
  RectTransform* content = s->content();
  const float viewHeight = s->viewport()->rect().height;
  const float offset = content->anchoredPosition().y;
  if (offset == lastOffset_ && viewHeight == lastViewHeight_) return;
  lastOffset_ = offset;
  lastViewHeight_ = viewHeight;

  // Rows overlapping [offset, offset + viewHeight] measured from the content's top.
  const float top = offset, bottom = offset + viewHeight;
  const int n = static_cast<int>(tops_.size());
  // Finds the first row starting below the offset; the one before it covers the offset. Tops 0,
  // 50, 100 with offset 60 give 2, so begin is 1. The search needs ascending tops. An offset above
  // the first row gives -1, raised to 0 below.
  auto first = std::upper_bound(tops_.begin(), tops_.end(), top);
  int begin = static_cast<int>(first - tops_.begin()) - 1;
  begin = std::max(0, begin);
  int end = begin;
  while (end < n && tops_[static_cast<size_t>(end)] < bottom) ++end;

  // Parking comes before filling so that cellAtIndex can reuse, in the same pass, the cells that
  // just left the view.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (it->first < begin || it->first >= end || !it->second) {
      Park(it->second.Get());
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = begin; i < end; ++i) {
    if (visible_.count(i)) continue;
    TableViewCell* cell = cellAtIndex(*this, i);
    // The row stays blank and is asked for again the next time Refresh gets past its unchanged
    // check.
    if (!cell) continue;
    cell->index = i;
    Transform* t = cell->transform();
    if (t->parent() != content->transform()) t->SetParent(content->transform(), false);
    cell->gameObject()->SetActive(true);
    if (auto* rt = cell->GetComponent<RectTransform>()) {
      rt->SetAnchors({0, 1}, {1, 1});
      rt->SetPivot({0.5f, 1});
      rt->SetSizeDelta({0, sizes_[static_cast<size_t>(i)]});
      rt->SetAnchoredPosition({0, -tops_[static_cast<size_t>(i)]});
    }
    visible_[i] = Ref<TableViewCell>(cell);
  }
}

std::vector<TableViewCell*> TableView::visibleCells() const {
  std::vector<TableViewCell*> out;
  for (const auto& [_, c] : visible_) {
    if (c) out.push_back(c.Get());
  }
  return out;
}

TableViewCell* TableView::CellAt(int index) const {
  auto it = visible_.find(index);
  return it == visible_.end() ? nullptr : it->second.Get();
}

}  // namespace engine
