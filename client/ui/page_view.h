// PageView: turns a horizontal scroll view into pages. A drag is projected forward by
// `sensitivity` and snaps to the nearest page, easing there at `smooting` per second.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_event.h"

#include <vector>

namespace engine {
class ScrollRect;
}

class PageView : public engine::Behaviour<PageView>, public engine::IBeginDragHandler, public engine::IEndDragHandler {
 public:
  engine::UIEvent<int> OnPageChanged;
  float smooting = 4;
  float sensitivity = 0;
  engine::Ref<engine::ScrollRect> rect;
  float targethorizontal = 0;
  bool isDrag = false;
  std::vector<float> posList;
  int currentPageIndex = -1;
  bool stopMove = true;
  float startTime = 0;
  float startDragHorizontal = 0;

  // Measures the pages again (after the content changed).
  void RefreshPages();
  void PageTo(int index);
  void SetPageIndex(int index);

  PageView() = default;
  PageView(const PageView& other);
  void Start() override;
  void Update() override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
  void OnCloned(const engine::CloneMap& map) override;
};
