// Layout inputs: what an element wants (minimum, preferred, flexible size per axis) and
// who sets sizes from them. Texts and images report their content size; LayoutElement lets
// a designer override any value; groups and fitters are the controllers.
#pragma once

#include "engine/core/component.h"

namespace engine {

class RectTransform;

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  // Negative values mean "no opinion".
  virtual float minWidth() const { return -1; }
  virtual float preferredWidth() const { return -1; }
  virtual float flexibleWidth() const { return -1; }
  virtual float minHeight() const { return -1; }
  virtual float preferredHeight() const { return -1; }
  virtual float flexibleHeight() const { return -1; }
  // Higher priorities win; equal priorities combine by taking the largest value.
  virtual int layoutPriority() const { return 0; }
};

class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
};

// A controller that sizes its own rectangle (runs before the object's other controllers).
class ILayoutSelfController : public ILayoutController {};

class LayoutElement : public Behaviour<LayoutElement>, public ILayoutElement {
 public:
  bool ignoreLayout = false;
  float minWidthValue = -1, minHeightValue = -1;
  float preferredWidthValue = -1, preferredHeightValue = -1;
  float flexibleWidthValue = -1, flexibleHeightValue = -1;
  int priority = 1;

  float minWidth() const override { return minWidthValue; }
  float preferredWidth() const override { return preferredWidthValue; }
  float flexibleWidth() const override { return flexibleWidthValue; }
  float minHeight() const override { return minHeightValue; }
  float preferredHeight() const override { return preferredHeightValue; }
  float flexibleHeight() const override { return flexibleHeightValue; }
  int layoutPriority() const override { return priority; }
  uint32_t UpdatePhases() const override { return 0; }
  void OnEnable() override;
  void OnDisable() override;
};

class LayoutUtility {
 public:
  static float GetMinSize(const RectTransform* rect, int axis);
  static float GetPreferredSize(const RectTransform* rect, int axis);
  static float GetFlexibleSize(const RectTransform* rect, int axis);
  // True when a LayoutElement on the object asks layout groups to leave it alone.
  static bool IgnoresLayout(const RectTransform* rect);
};

}  // namespace engine
