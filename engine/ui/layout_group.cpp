/*
 * Measures and places the children of rows, columns and grids, and resizes a rectangle to fit its
 * content. Each group first collects its children and works out totals for an axis, then a later
 * call turns the totals and the rectangle's real size into child positions. The calls must run as
 * horizontal input, horizontal set, vertical input, vertical set, because the child list is built
 * in the first and reused by the rest. Rows and columns share one algorithm that takes the axis
 * and the stacking direction, while the grid has its own.
 */
#include "engine/ui/layout_group.h"

#include "engine/core/transform.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

RectTransform* LayoutGroup::rectTransform() const { return GetComponent<RectTransform>(); }

void LayoutGroup::SetDirty() {
  if (auto* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutGroup::CalculateLayoutInputHorizontal() {
  // The list is rebuilt only here, and the other passes read these raw pointers, so a child added,
  // removed or destroyed later needs a new horizontal pass first.
  rectChildren_.clear();
  for (Transform* child : transform()->children()) {
    if (!child->gameObject()->activeInHierarchy()) continue;
    auto* rt = child->gameObject()->GetComponent<RectTransform>();
    if (!rt || LayoutUtility::IgnoresLayout(rt)) continue;
    rectChildren_.push_back(rt);
  }
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
  totalMin_[axis] = min;
  totalPreferred_[axis] = preferred;
  totalFlexible_[axis] = flexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  // Relies on the anchor values being numbered row by row, three to a row. Value 5 gives 5 % 3 =
  // 2, so 1.0 across (right), and 5 / 3 = 1, so 0.5 down (middle).
  const int a = static_cast<int>(childAlignment);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
  const float required = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
  const float available = rectTransform()->rect().size()[axis];
  // The surplus goes before the content in proportion to the alignment. With 200 available,
  // padding of 10 on both sides and 100 required, the surplus is 80, so centred content starts at
  // 10 + 40 = 50. If the content is too large the surplus is negative, and centred content sticks
  // out equally at both ends.
  const float surplus = available - required;
  return (axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float scale) {
  if (!child) return;
  glm::vec2 amin = child->anchorMin(), amax = child->anchorMax();
  // Both anchors collapse onto the left edge, or onto the top edge, where y is 1. Positions are
  // then measured from that edge, and the size delta on this axis is the child's own size.
  amin[axis] = amax[axis] = axis == 0 ? 0.0f : 1.0f;
  child->SetAnchors(amin, amax);
  glm::vec2 ap = child->anchoredPosition();
  const float size = child->sizeDelta()[axis];
  // Turns an edge position into a pivot position. For pos 10, size 40, pivot 0.5 and scale 1, x is
  // 10 + 20 = 30. Down the y axis it is -10 - 20 = -30, because pos grows downwards while y grows
  // upwards.
  ap[axis] = axis == 0 ? pos + size * child->pivot()[axis] * scale
                       : -pos - size * (1 - child->pivot()[axis]) * scale;
  child->SetAnchoredPosition(ap);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size, float scale) {
  if (!child) return;
  glm::vec2 amin = child->anchorMin(), amax = child->anchorMax();
  amin[axis] = amax[axis] = axis == 0 ? 0.0f : 1.0f;
  child->SetAnchors(amin, amax);
  glm::vec2 sd = child->sizeDelta();
  // The size is written before the position, and the position below uses the same value, so the
  // child's leading edge lands on pos whatever its pivot.
  sd[axis] = size;
  child->SetSizeDelta(sd);
  glm::vec2 ap = child->anchoredPosition();
  ap[axis] = axis == 0 ? pos + size * child->pivot()[axis] * scale
                       : -pos - size * (1 - child->pivot()[axis]) * scale;
  child->SetAnchoredPosition(ap);
}

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize,
                                                    bool forceExpand, float& min, float& preferred,
                                                    float& flexible) const {
  // A child whose size is not controlled reports its current size as both minimum and preferred,
  // so it neither shrinks nor grows.
  if (!controlSize) {
    min = child->sizeDelta()[axis];
    preferred = min;
    flexible = 0;
  } else {
    min = LayoutUtility::GetMinSize(child, axis);
    preferred = LayoutUtility::GetPreferredSize(child, axis);
    flexible = LayoutUtility::GetFlexibleSize(child, axis);
  }
  // Raises the weight to at least 1 and leaves larger ones alone. An uncontrolled child gets a
  // weight too: its cell widens while the child keeps its size.
  if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  const float combinedPadding = axis == 0 ? padding.horizontal() : padding.vertical();
  const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
  const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
  // True when the axis runs across the stacking direction: the height of a row or the width of a
  // column.
  const bool alongOtherAxis = isVertical ^ (axis == 1);
  for (RectTransform* child : rectChildren_) {
    float min, preferred, flexible;
    GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
    if (useScale) {
      const float s = child->transform()->localScale()[axis];
      min *= s;
      preferred *= s;
      flexible *= s;
    }
    if (alongOtherAxis) {
      // Across the stack the children lie side by side, so the largest one decides the total.
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      // Along the stack the sizes add up, each with one gap after it. Children of 50 and 70 with
      // spacing 10 and padding of 5 at both ends give 10 + 60 + 80 = 150, and removing the last
      // gap below leaves 140.
      totalMin += min + spacing;
      totalPreferred += preferred + spacing;
      totalFlexible += flexible;
    }
  }
  if (!alongOtherAxis && !rectChildren_.empty()) {
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  // Keeps preferred at or above minimum, which the interpolation in SetChildrenAlongAxis needs for
  // its range to run forwards.
  totalPreferred = std::max(totalMin, totalPreferred);
  SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  const float size = rectTransform()->rect().size()[axis];
  const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
  const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  const float alignment = GetAlignmentOnAxis(axis);
  const bool alongOtherAxis = isVertical ^ (axis == 1);
  const int count = static_cast<int>(rectChildren_.size());
  // Reversal only changes the order of visiting; positions are still handed out from the left or
  // top.
  auto childAt = [&](int i) { return rectChildren_[static_cast<size_t>(reverseArrangement ? count - 1 - i : i)]; };

  if (alongOtherAxis) {
    const float innerSize = size - (axis == 0 ? padding.horizontal() : padding.vertical());
    for (int i = 0; i < count; ++i) {
      RectTransform* child = childAt(i);
      float min, preferred, flexible;
      GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
      const float scale = useScale ? child->transform()->localScale()[axis] : 1.0f;
      // A child fills the inner size but stays between its minimum and an upper bound. With 200
      // inside, minimum 50 and preferred 120 it gets 120, or 200 if it is flexible. The inner max
      // keeps the upper bound from dropping below the minimum, which std::clamp requires.
      const float required = std::clamp(innerSize, min, std::max(min, flexible > 0 ? size : preferred));
      const float start = GetStartOffset(axis, required * scale);
      if (controlSize) {
        SetChildAlongAxis(child, axis, start, required, scale);
      } else {
        // The child keeps its size and is aligned inside its cell: a child of 60 in a cell of 100,
        // centred, moves by 20.
        const float offsetInCell = (required - child->sizeDelta()[axis]) * alignment;
        SetChildAlongAxis(child, axis, start + offsetInCell, scale);
      }
    }
    return;
  }

  const float pad = axis == 0 ? padding.horizontal() : padding.vertical();
  float pos = axis == 0 ? padding.left : padding.top;
  float flexMultiplier = 0;
  // Room beyond the preferred total either shifts the whole block by the alignment, when no child
  // is flexible, or is shared out by weight. A surplus of 60 over a total weight of 3 gives 20 for
  // each unit.
  const float surplus = size - totalPreferred_[axis];
  if (surplus > 0) {
    if (totalFlexible_[axis] == 0) {
      // The stored total includes padding and GetStartOffset adds it again, so it is taken off
      // here.
      pos = GetStartOffset(axis, totalPreferred_[axis] - pad);
    } else if (totalFlexible_[axis] > 0) {
      flexMultiplier = surplus / totalFlexible_[axis];
    }
  }
  float minMaxLerp = 0;
  // Places every child equally far between minimum and preferred. With totals of 100 and 200 and a
  // size of 150 the factor is 0.5. The test avoids dividing by zero when the totals match.
  if (totalMin_[axis] != totalPreferred_[axis]) {
    minMaxLerp = std::clamp((size - totalMin_[axis]) / (totalPreferred_[axis] - totalMin_[axis]), 0.0f, 1.0f);
  }
  for (int i = 0; i < count; ++i) {
    RectTransform* child = childAt(i);
    float min, preferred, flexible;
    GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
    const float scale = useScale ? child->transform()->localScale()[axis] : 1.0f;
    float childSize = min + (preferred - min) * minMaxLerp;
    childSize += flexible * flexMultiplier;
    if (controlSize) {
      SetChildAlongAxis(child, axis, pos, childSize, scale);
    } else {
      const float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignment;
      SetChildAlongAxis(child, axis, pos + offsetInCell, scale);
    }
    // Advances by the scaled size, matching the totals, which CalcAlongAxis also built from scaled
    // sizes.
    pos += childSize * scale + spacing;
  }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  // Must come first: it fills the child list that CalcAlongAxis adds up.
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  // As in the row, the child list has to be refreshed before it is measured.
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  const int n = static_cast<int>(rectChildren_.size());
  int minColumns, preferredColumns;
  if (constraint == Constraint::FixedColumnCount) {
    minColumns = preferredColumns = std::max(1, constraintCount);
  } else if (constraint == Constraint::FixedRowCount) {
    // Rounds up so that the last child has a column: 7 children in 3 rows need 3 columns.
    minColumns = preferredColumns = static_cast<int>(std::ceil(n / static_cast<float>(std::max(1, constraintCount))));
  } else {
    minColumns = 1;
    // Prefers a nearly square grid: 7 children have a root of about 2.65, so 3 columns.
    preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  }
  // Each column is counted with a gap, and the extra one is then removed: 3 columns of 100 with
  // spacing 10 take 330 - 10 = 320 plus padding. The flexible value of -1 states no wish to grow.
  SetLayoutInputForAxis(padding.horizontal() + (cellSize.x + spacing.x) * minColumns - spacing.x,
                        padding.horizontal() + (cellSize.x + spacing.x) * preferredColumns - spacing.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  const int n = static_cast<int>(rectChildren_.size());
  int minRows;
  if (constraint == Constraint::FixedColumnCount) {
    minRows = static_cast<int>(std::ceil(n / static_cast<float>(std::max(1, constraintCount))));
  } else if (constraint == Constraint::FixedRowCount) {
    minRows = std::max(1, constraintCount);
  } else {
    // Uses the width left by the horizontal set pass, so measuring the height before that pass
    // would count rows from an old width.
    const float width = rectTransform()->rect().width;
    // Adding one spacing makes up for the last column having no gap: a width of 320 gives 330 /
    // 110 = 3 columns. The small 0.001 stops float error from losing a column that fits exactly.
    const int cellCountX = std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) /
                                                                   (cellSize.x + spacing.x))));
    minRows = static_cast<int>(std::ceil(n / static_cast<float>(cellCountX)));
  }
  const float minSpace = padding.vertical() + (cellSize.y + spacing.y) * minRows - spacing.y;
  SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() { SetCellsAlongAxis(0); }
void GridLayoutGroup::SetLayoutVertical() { SetCellsAlongAxis(1); }

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
  const int n = static_cast<int>(rectChildren_.size());
  if (axis == 0) {
    // Sizes first (both axes); positions once the vertical pass runs.
    for (RectTransform* child : rectChildren_) {
      child->SetAnchors(glm::vec2(0, 1), glm::vec2(0, 1));
      child->SetSizeDelta(cellSize);
    }
    return;
  }
  const Rect r = rectTransform()->rect();
  int cellCountX = 1, cellCountY = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cellCountX = std::max(1, constraintCount);
    // Integer division rounded up: 7 children in 3 columns give 9 / 3 = 3 rows.
    cellCountY = n > 0 ? (n + cellCountX - 1) / cellCountX : 1;
  } else if (constraint == Constraint::FixedRowCount) {
    cellCountY = std::max(1, constraintCount);
    cellCountX = n > 0 ? (n + cellCountY - 1) / cellCountY : 1;
  } else {
    cellCountX = cellSize.x + spacing.x <= 0
                     ? INT32_MAX
                     : std::max(1, static_cast<int>(std::floor((r.width - padding.horizontal() + spacing.x + 0.001f) /
                                                               (cellSize.x + spacing.x))));
    cellCountY = cellSize.y + spacing.y <= 0
                     ? INT32_MAX
                     : std::max(1, static_cast<int>(std::floor((r.height - padding.vertical() + spacing.y + 0.001f) /
                                                               (cellSize.y + spacing.y))));
  }
  // Splits the corner into flags for right and bottom: LowerRight is 3, giving 1 and 1, while
  // UpperRight is 1, giving 1 and 0.
  const int cornerX = static_cast<int>(startCorner) % 2;
  const int cornerY = static_cast<int>(startCorner) / 2;
  int cellsPerMainAxis, actualX, actualY;
  if (startAxis == Axis::Horizontal) {
    cellsPerMainAxis = cellCountX;
    // Counts only the cells in use, so alignment acts on the occupied block. Two children in a
    // grid with room for 5 columns make a block 2 wide and 1 high.
    actualX = std::clamp(cellCountX, 1, std::max(1, n));
    actualY = std::clamp(cellCountY, 1, std::max(1, (n + cellsPerMainAxis - 1) / cellsPerMainAxis));
  } else {
    cellsPerMainAxis = cellCountY;
    actualY = std::clamp(cellCountY, 1, std::max(1, n));
    actualX = std::clamp(cellCountX, 1, std::max(1, (n + cellsPerMainAxis - 1) / cellsPerMainAxis));
  }
  const glm::vec2 required(actualX * cellSize.x + (actualX - 1) * spacing.x,
                           actualY * cellSize.y + (actualY - 1) * spacing.y);
  const glm::vec2 start(GetStartOffset(0, required.x), GetStartOffset(1, required.y));
  for (int i = 0; i < n; ++i) {
    int px, py;
    if (startAxis == Axis::Horizontal) {
      // The main axis fills first: with 3 cells per line, child 4 lands in column 1 of row 1.
      px = i % cellsPerMainAxis;
      py = i / cellsPerMainAxis;
    } else {
      px = i / cellsPerMainAxis;
      py = i % cellsPerMainAxis;
    }
    // Mirrors the index within the occupied block: in 3 columns, the first child moves from column
    // 0 to column 2.
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    RectTransform* child = rectChildren_[static_cast<size_t>(i)];
    SetChildAlongAxis(child, 0, start.x + (cellSize.x + spacing.x) * px, cellSize.x, 1);
    SetChildAlongAxis(child, 1, start.y + (cellSize.y + spacing.y) * py, cellSize.y, 1);
  }
}

void ContentSizeFitter::OnEnable() {
  if (auto* rt = GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void ContentSizeFitter::Fit(int axis, FitMode mode) {
  auto* rt = GetComponent<RectTransform>();
  if (!rt || mode == FitMode::Unconstrained) return;
  // Reads the values reported by components on this same object, so a group beside the fitter
  // makes the rectangle match its children. They must have been measured for this axis already.
  const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                              : LayoutUtility::GetPreferredSize(rt, axis);
  rt->SetSizeWithCurrentAnchors(axis == 0 ? RectAxis::Horizontal : RectAxis::Vertical, size);
}

void ContentSizeFitter::SetLayoutHorizontal() { Fit(0, horizontalFit); }
void ContentSizeFitter::SetLayoutVertical() { Fit(1, verticalFit); }

}  // namespace engine
