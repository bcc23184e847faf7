/*
 * Recolours a mesh by each vertex's height between its lowest and highest vertex.
 */
#include "client/ui/ui_custom_gradient.h"

#include <algorithm>

glm::vec4 UICustomGradient::CenterColor(float t) const {
  // Handling the ends here also keeps both divisions below from dividing by zero.
  if (center <= 0) return bottomColor;
  if (center >= 1) return topColor;
  const glm::vec4 mid = glm::mix(bottomColor, topColor, 0.5f);
  if (t < center) return glm::mix(bottomColor, mid, t / center);
  // With `center` 0.25, t = 0.625 gives (0.625 - 0.25) / 0.75 = 0.5, halfway from `mid` to the
  // top.
  return glm::mix(mid, topColor, (t - center) / (1 - center));
}

void UICustomGradient::ModifyMesh(engine::VertexHelper& vh) {
  if (vh.vertices.empty()) return;
  float lo = vh.vertices[0].position.y, hi = lo;
  for (const auto& v : vh.vertices) {
    lo = std::min(lo, v.position.y);
    hi = std::max(hi, v.position.y);
  }
  const float height = hi - lo;
  for (auto& v : vh.vertices) {
    // A flat mesh has no height to spread over: it takes the bottom colour throughout.
    const float t = height > 0 ? (v.position.y - lo) / height : 0.0f;
    v.color = CenterColor(t);
  }
}
