#include "client/ui/hole_mask.h"

#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

bool HoleMask::IsRaycastLocationValid(glm::vec2 screenPoint) const {
  if (!isActiveAndEnabled()) return true;
  return !engine::RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screenPoint);
}

// The mask covers the whole screen for the pointer: its rectangle is the hole, not its extent.
bool HoleMask::Raycast(glm::vec2 screenPoint) const { return IsRaycastLocationValid(screenPoint); }

bool HoleMask::HoleRect(engine::Rect& out) const {
  const engine::RectTransform* rt = rectTransform();
  if (rt == nullptr) return false;
  out = rt->worldRect();
  return true;
}

// The overlay spans the root canvas, in this object's own space.
void HoleMask::OnPopulateMesh(engine::VertexHelper& vh) {
  engine::Canvas* c = canvas();
  engine::Canvas* root = c != nullptr ? c->rootCanvas() : nullptr;
  const auto* rootRect = root != nullptr ? root->GetComponent<engine::RectTransform>() : nullptr;
  if (rootRect == nullptr) {
    engine::Image::OnPopulateMesh(vh);
    return;
  }
  const engine::Rect world = rootRect->worldRect();
  const glm::vec3 lo = transform()->InverseTransformPoint(glm::vec3(world.min(), 0.0f));
  const glm::vec3 hi = transform()->InverseTransformPoint(glm::vec3(world.max(), 0.0f));
  vh.AddRect(engine::Rect::MinMax(glm::min(glm::vec2(lo), glm::vec2(hi)), glm::max(glm::vec2(lo), glm::vec2(hi))), color());
}
