// Conversions between screen points and UI rectangles. Canvases here are screen-space, so
// the camera argument the callers pass (a UI camera) does not change the answer; it is
// accepted so that call sites read as the design writes them.
#pragma once

#include <glm/glm.hpp>

namespace engine {

class Component;
class RectTransform;

class RectTransformUtility {
 public:
  // The screen point in the rectangle's local space (pivot at the origin); false when the
  // rectangle is degenerate (its plane cannot be inverted).
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, glm::vec2 screenPoint,
                                                 const Component* camera, glm::vec2& localPoint);
  static bool RectangleContainsScreenPoint(const RectTransform* rect, glm::vec2 screenPoint,
                                           const Component* camera = nullptr);
  // A UI object's world position as a screen point (world space under a canvas is the screen).
  static glm::vec2 WorldToScreenPoint(const Component* camera, glm::vec3 worldPoint);
};

}  // namespace engine
