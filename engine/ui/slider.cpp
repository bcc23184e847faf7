/*
 * Keeps a value within a range and shows it through the anchors of a fill and a handle rectangle.
 * Setters, range changes and pointer input all end in Set, which clamps, stores, updates the
 * visuals and then notifies if asked.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

// A Slider member missing from this list starts at its default in the copy.
Slider::Slider(const Slider& other)
    : Behaviour<Slider, Selectable>(other),
      minValue_(other.minValue_),
      maxValue_(other.maxValue_),
      value_(other.value_),
      fillRect_(other.fillRect_),
      handleRect_(other.handleRect_) {}

void Slider::OnCloned(const CloneMap& map) {
  Selectable::OnCloned(map);
  map.Remap(fillRect_);
  map.Remap(handleRect_);
}

void Slider::SetRange(float minValue, float maxValue) {
  // The negated test also rejects NaN. A range with positive width is what normalizedValue divides
  // by and clamp relies on.
  if (!(maxValue > minValue)) {
    Log::Warning("slider range [{}, {}] is empty", minValue, maxValue);
    return;
  }
  minValue_ = minValue;
  maxValue_ = maxValue;
  // Clamps the old value into the new range: 8 becomes 5 when the range shrinks to 0 to 5, and
  // listeners are told.
  Set(value_, true);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const { return (value_ - minValue_) / (maxValue_ - minValue_); }

void Slider::SetNormalizedValue(float share) { Set(minValue_ + share * (maxValue_ - minValue_), true); }

void Slider::SetFillRect(RectTransform* rect) {
  fillRect_ = Ref<RectTransform>(rect);
  UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rect) {
  handleRect_ = Ref<RectTransform>(rect);
  UpdateVisuals();
}

void Slider::Set(float v, bool notify) {
  // Clamping would let NaN through, so non-finite input leaves the old value in place.
  if (!std::isfinite(v)) return;
  v = std::clamp(v, minValue_, maxValue_);
  const bool changed = v != value_;
  value_ = v;
  // Runs even for an unchanged value, because a new range changes its share.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
  const float share = normalizedValue();
  if (RectTransform* fill = fillRect_.Get()) {
    // The fill spans from the left edge to the share, while the handle's two x anchors meet at it;
    // vertical anchors are kept. A value of 3 between 2 and 6 gives 0.25.
    fill->SetAnchors(glm::vec2(0, fill->anchorMin().y), glm::vec2(share, fill->anchorMax().y));
  }
  if (RectTransform* handle = handleRect_.Get()) {
    handle->SetAnchors(glm::vec2(share, handle->anchorMin().y), glm::vec2(share, handle->anchorMax().y));
  }
}

// The handle's anchors are fractions of its parent, so pointer positions are measured in that same
// rectangle when it exists.
RectTransform* Slider::SlideArea() const {
  if (RectTransform* handle = handleRect_.Get()) {
    if (Transform* parent = handle->transform()->parent()) {
      if (auto* area = parent->gameObject()->GetComponent<RectTransform>()) return area;
    }
  }
  return GetComponent<RectTransform>();
}

void Slider::UpdateDrag(const PointerEventData& e) {
  RectTransform* area = SlideArea();
  if (area == nullptr) return;
  glm::vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, nullptr, local)) return;
  const Rect r = area->rect();
  if (r.width <= 0) return;
  // r.x is the left edge relative to the pivot: with width 200 and a centred pivot it is -100, so
  // a local x of 50 gives 150/200 = 0.75.
  SetNormalizedValue(std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f));
}

void Slider::OnPointerDown(PointerEventData& e) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  Selectable::OnPointerDown(e);
  UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
  // Checked on each drag event, so a slider disabled in mid-drag stops following the pointer.
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  UpdateDrag(e);
}

}  // namespace engine
