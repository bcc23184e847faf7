// Slider: a horizontal value between minValue and maxValue, set by pressing or dragging
// along its slide area. The fill grows from the left edge to the value and the handle sits
// at it (both by anchors, so they follow any size of the slider).
#pragma once

#include "engine/ui/button.h"
#include "engine/ui/ui_event.h"

namespace engine {

class RectTransform;

class Slider : public Behaviour<Slider, Selectable>, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  Slider() = default;
  Slider(const Slider& other);

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  // Refuses an empty range; the value is clamped into the new one.
  void SetRange(float minValue, float maxValue);
  float value() const { return value_; }
  // Clamped into the range; fires onValueChanged when the value moves.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // The value as a share of the range, 0 to 1.
  float normalizedValue() const;
  void SetNormalizedValue(float share);

  RectTransform* fillRect() const { return fillRect_.Get(); }
  void SetFillRect(RectTransform* rect);
  RectTransform* handleRect() const { return handleRect_.Get(); }
  void SetHandleRect(RectTransform* rect);

  UIEvent<float> onValueChanged;

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override {}
  void OnCloned(const CloneMap& map) override;

 private:
  void Set(float v, bool notify);
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& e);
  // The area the pointer's position is measured in: the handle's parent, else the slider.
  RectTransform* SlideArea() const;

  float minValue_ = 0;
  float maxValue_ = 1;
  float value_ = 0;
  Ref<RectTransform> fillRect_;
  Ref<RectTransform> handleRect_;
};

}  // namespace engine
