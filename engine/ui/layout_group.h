// Layout groups: place a rectangle's children in a row, a column or a grid.
//
// A group is both a layout element (its preferred size is what its children need) and a
// controller (it sets its children's positions, and their sizes where it controls them).
// Children are the active child rectangles that do not ignore layout, in sibling order.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/text_generator.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

class RectTransform;

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
};

class LayoutGroup : public Component, public ILayoutElement, public ILayoutController {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  float minWidth() const override { return totalMin_[0]; }
  float preferredWidth() const override { return totalPreferred_[0]; }
  float flexibleWidth() const override { return totalFlexible_[0]; }
  float minHeight() const override { return totalMin_[1]; }
  float preferredHeight() const override { return totalPreferred_[1]; }
  float flexibleHeight() const override { return totalFlexible_[1]; }

  void CalculateLayoutInputHorizontal() override;
  // Marks the group for the end-of-frame rebuild (after changing its settings).
  void SetDirty();

  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  uint32_t UpdatePhases() const override { return 0; }

 protected:
  RectTransform* rectTransform() const;
  const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }
  void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
  float GetAlignmentOnAxis(int axis) const;
  // Anchors the child to the upper-left on that axis and places its edge at `pos`.
  static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float scale);
  static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size, float scale);

  std::vector<RectTransform*> rectChildren_;
  glm::vec2 totalMin_{0}, totalPreferred_{0}, totalFlexible_{0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childControlWidth = false;
  bool childControlHeight = false;
  bool childScaleWidth = false;
  bool childScaleHeight = false;
  bool reverseArrangement = false;

 protected:
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min,
                     float& preferred, float& flexible) const;
};

class HorizontalLayoutGroup : public Behaviour<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

class VerticalLayoutGroup : public Behaviour<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

class GridLayoutGroup : public Behaviour<GridLayoutGroup, LayoutGroup> {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  glm::vec2 cellSize{100, 100};
  glm::vec2 spacing{0, 0};
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

 private:
  void SetCellsAlongAxis(int axis);
};

// Sizes its own rectangle to the content's minimum or preferred size, per axis.
class ContentSizeFitter : public Behaviour<ContentSizeFitter>, public ILayoutSelfController {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  void OnEnable() override;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  void Fit(int axis, FitMode mode);
};

}  // namespace engine
