// MoveController: a scenery object that drifts by a fixed amount every frame.
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/component.h"

class MoveController : public engine::Behaviour<MoveController> {
 public:
  // Per frame, in the object's own axes: designers tuned these as frame steps.
  void Update() override;

  glm::vec3 velocity{0.0f};
};
