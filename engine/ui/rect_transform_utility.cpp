/*
 * Turns screen points into a rectangle's local space through its world matrix and builds the hit
 * test on that conversion, so both answer false for a null or flattened rectangle.
 */
#include "engine/ui/rect_transform_utility.h"

#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"

#include <cmath>

namespace engine {

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, glm::vec2 screenPoint,
                                                              const Component* camera, glm::vec2& localPoint) {
  if (!rect) return false;
  const glm::mat4& m = rect->transform()->localToWorldMatrix();
  // Tests the x and y part of the matrix: a scale of zero on either axis gives determinant 0, and
  // localPoint is then left unwritten.
  if (std::abs(glm::determinant(glm::mat2(m))) < 1e-12f) return false;
  localPoint = glm::vec2(rect->transform()->InverseTransformPoint(glm::vec3(screenPoint, 0)));
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, glm::vec2 screenPoint,
                                                        const Component* camera) {
  glm::vec2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
  return rect->rect().Contains(local);
}

glm::vec2 RectTransformUtility::WorldToScreenPoint(const Component* camera, glm::vec3 worldPoint) {
  return glm::vec2(worldPoint);
}

}  // namespace engine
