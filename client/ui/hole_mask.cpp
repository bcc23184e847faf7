#include "client/ui/hole_mask.h"

#include "engine/ui/rect_transform_utility.h"

bool HoleMask::IsRaycastLocationValid(glm::vec2 screenPoint) const {
  if (!isActiveAndEnabled()) return true;
  return !engine::RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screenPoint);
}

// The mask covers the whole screen for the pointer: its rectangle is the hole, not its extent.
bool HoleMask::Raycast(glm::vec2 screenPoint) const { return IsRaycastLocationValid(screenPoint); }
