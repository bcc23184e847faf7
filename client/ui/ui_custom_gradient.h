// UICustomGradient: colours a UI graphic from bottom to top, through the halfway blend at
// `center`. It replaces the vertex colours when the graphic's mesh is built.
#pragma once

#include "engine/ui/graphic.h"

#include <glm/glm.hpp>

class UICustomGradient : public engine::Behaviour<UICustomGradient, engine::BaseMeshEffect> {
 public:
  glm::vec4 topColor{1, 1, 1, 1};
  glm::vec4 bottomColor{0, 0, 0, 1};
  float center = 0.5f;

  // The colour at height fraction t (0 bottom, 1 top).
  glm::vec4 CenterColor(float t) const;
  void ModifyMesh(engine::VertexHelper& vh) override;
};
