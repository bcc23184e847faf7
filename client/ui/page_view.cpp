/*
 * Snaps a horizontal scroll view to pages. RefreshPages turns the content's children into
 * normalized scroll positions, the end of a drag picks the nearest one, and Update eases towards
 * it. PageTo jumps there directly; both routes report a changed page through SetPageIndex.
 */
#include "client/ui/page_view.h"

#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

// Page positions are not copied; Start measures them anew.
PageView::PageView(const PageView& other)
    : engine::Behaviour<PageView>(other), smooting(other.smooting), sensitivity(other.sensitivity), rect(other.rect) {}

void PageView::OnCloned(const engine::CloneMap& map) { map.Remap(rect); }

void PageView::Start() {
  if (!rect) rect = engine::Ref<engine::ScrollRect>(GetComponent<engine::ScrollRect>());
  RefreshPages();
}

void PageView::RefreshPages() {
  posList.clear();
  engine::ScrollRect* s = rect.Get();
  if (!s || !s->content() || !s->viewport()) return;
  const float w = s->content()->rect().width;
  const float v = s->viewport()->rect().width;
  const int pages = s->content()->transform()->childCount();
  // With content 3000 wide, a view of 1000 and three pages, the positions are 0, 0.5 and 1.
  for (int i = 0; i < pages; ++i) {
    // A content no wider than the view has a single position.
    posList.push_back(w > v ? std::min(1.0f, v * static_cast<float>(i) / (w - v)) : 0.0f);
  }
  if (!posList.empty()) posList.back() = 1;
  // The line above has just set a lone page to 1; it belongs at the start.
  if (pages == 1) posList[0] = 0;
}

void PageView::OnBeginDrag(engine::PointerEventData& e) {
  isDrag = true;
  if (engine::ScrollRect* s = rect.Get()) startDragHorizontal = s->horizontalNormalizedPosition();
}

void PageView::OnEndDrag(engine::PointerEventData& e) {
  engine::ScrollRect* s = rect.Get();
  if (!s || posList.empty()) {
    isDrag = false;
    return;
  }
  const float pos = s->horizontalNormalizedPosition();
  // Carries the drag on by its own length times sensitivity: from 0 to 0.2 at sensitivity 0.5
  // projects to 0.3, which is nearer to 0.5 than to 0.
  const float projected = std::clamp(pos + (pos - startDragHorizontal) * sensitivity, 0.0f, 1.0f);
  int index = 0;
  float best = std::abs(posList[0] - projected);
  for (size_t i = 1; i < posList.size(); ++i) {
    const float d = std::abs(posList[i] - projected);
    // On a tie the lower index wins.
    if (d < best) {
      best = d;
      index = static_cast<int>(i);
    }
  }
  SetPageIndex(index);
  isDrag = false;
  startTime = 0;
  stopMove = false;
  targethorizontal = posList[static_cast<size_t>(index)];
}

void PageView::Update() {
  if (isDrag || stopMove) return;
  engine::ScrollRect* s = rect.Get();
  if (!s) return;
  // Unscaled: pages must snap inside a panel that holds the game at time scale 0.
  startTime += engine::Time::unscaledDeltaTime();
  const float t = startTime * smooting;
  const float current = s->horizontalNormalizedPosition();
  // The growing fraction t applies to the distance still left, so the move speeds up and lands
  // exactly on the target once t reaches 1.
  s->SetHorizontalNormalizedPosition(current + (targethorizontal - current) * std::min(1.0f, t));
  if (t >= 1) stopMove = true;
}

void PageView::PageTo(int index) {
  if (index < 0 || index >= static_cast<int>(posList.size())) {
    engine::Log::Warning("page index not exist.");
    return;
  }
  targethorizontal = posList[static_cast<size_t>(index)];
  // Keeps Update from easing after the jump.
  stopMove = true;
  if (engine::ScrollRect* s = rect.Get()) s->SetHorizontalNormalizedPosition(targethorizontal);
  SetPageIndex(index);
}

void PageView::SetPageIndex(int index) {
  // Listeners hear only real changes, so a drag that falls back to its own page is silent.
  if (index == currentPageIndex) return;
  currentPageIndex = index;
  OnPageChanged.Invoke(index);
}
