// ScrollRect: a viewport onto a larger content rectangle that the pointer drags.
//
// Positions are normalised: 0 shows the content's left / bottom edge, 1 its right / top.
// Clamped movement never shows past the content; elastic movement lets a drag overshoot
// and springs back; inertia keeps the content gliding after release, slowing by
// decelerationRate per second. Motion runs on unscaled time, so lists scroll under a paused
// game.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_event.h"

#include <glm/glm.hpp>

namespace engine {

class RectTransform;

class ScrollRect : public Behaviour<ScrollRect>,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  ScrollRect() = default;
  ScrollRect(const ScrollRect& other);

  RectTransform* content() const { return content_.Get(); }
  void SetContent(RectTransform* content);
  // Null: the scroll view's own rectangle.
  RectTransform* viewport() const;
  void SetViewport(RectTransform* viewport);

  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;

  glm::vec2 velocity() const { return velocity_; }
  void SetVelocity(glm::vec2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = glm::vec2(0); }
  bool isDragging() const { return dragging_; }

  glm::vec2 normalizedPosition() const;
  void SetNormalizedPosition(glm::vec2 p);
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float v);
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v);

  UIEvent<glm::vec2> onValueChanged;

  // Content and view rectangles in the viewport's local space.
  Rect contentBounds() const;
  Rect viewBounds() const;

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void LateUpdate() override;
  void OnCloned(const CloneMap& map) override;

 private:
  float NormalizedOnAxis(int axis) const;
  void SetNormalizedOnAxis(float value, int axis);
  glm::vec2 CalculateOffset(glm::vec2 delta) const;
  void SetContentAnchoredPosition(glm::vec2 p);
  glm::vec2 LocalCursor(glm::vec2 screen) const;

  Ref<RectTransform> content_;
  Ref<RectTransform> viewport_;
  glm::vec2 velocity_{0};
  bool dragging_ = false;
  glm::vec2 pointerStart_{0};
  glm::vec2 contentStart_{0};
  glm::vec2 prevPosition_{0};
  glm::vec2 lastNormalized_{-1};
};

}  // namespace engine
