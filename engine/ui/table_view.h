// TableView: a vertical list over a scroll view that keeps only the visible rows alive.
//
// The data side answers three questions (how many cells, how tall each is, the cell for an
// index); cells that scroll out of view are parked by reuse identifier and handed back by
// DequeueReusableCell, so a list of thousands of rows keeps a screenful of objects.
#pragma once

#include "engine/core/component.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class RectTransform;
class ScrollRect;
class TableView;

class TableViewCell : public Behaviour<TableViewCell> {
 public:
  std::string reuseIdentifier;
  int index = -1;
  uint32_t UpdatePhases() const override { return 0; }
};

class TableView : public Behaviour<TableView> {
 public:
  std::function<int(TableView&)> numberOfCells;
  std::function<float(TableView&, int)> cellSize;
  // Returns the cell to show at an index: a dequeued one or a new one.
  std::function<TableViewCell*(TableView&, int)> cellAtIndex;
  float spacing = 0;

  // A parked cell with this identifier, or null.
  TableViewCell* DequeueReusableCell(const std::string& identifier);
  // Measures every row again and refills the view.
  void ReloadData();
  // Scrolls so the row's top meets the view's top (as far as the content allows).
  void ScrollToIndex(int index);
  // The visible cells, by index.
  std::vector<TableViewCell*> visibleCells() const;
  TableViewCell* CellAt(int index) const;
  float contentHeight() const { return total_; }

  TableView() = default;
  TableView(const TableView& other);
  void Start() override;
  void LateUpdate() override;

 private:
  ScrollRect* scroll() const;
  void Refresh();
  void Park(TableViewCell* cell);
  std::vector<float> tops_;  // each row's top, from the content's top
  std::vector<float> sizes_;
  float total_ = 0;
  std::map<int, Ref<TableViewCell>> visible_;
  std::map<std::string, std::vector<Ref<TableViewCell>>> parked_;
  float lastOffset_ = -1e30f;
  float lastViewHeight_ = -1;
};

}  // namespace engine
