// MeshSlicer: cuts a scene object's mesh by a world-space plane.
//
// The result is a SlicedHull that can create the upper piece (the side the normal points to)
// and the lower piece; the whole object itself is left untouched for the caller to destroy.
// Nothing comes back for an object without a mesh or a plane that misses it.
#pragma once

#include "engine/mesh/material.h"
#include "engine/mesh/sliced_hull.h"

#include <glm/glm.hpp>

#include <memory>

namespace engine {

class GameObject;

class MeshSlicer {
 public:
  // When the object's materials already hold `crossSectionMaterial` (a piece being cut
  // again), its caps join that sub-mesh instead of adding one more.
  static std::shared_ptr<SlicedHull> Slice(const GameObject* object, const glm::vec3& planePoint,
                                           const glm::vec3& planeNormal, const MaterialRef& crossSectionMaterial);
};

}  // namespace engine
