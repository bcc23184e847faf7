// Internal to engine/physics: one touching pair of colliders, and how its enter, stay and exit
// messages reach the components of both objects.
#pragma once

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"

#include <vector>

namespace engine::physics_detail {

struct Contact {
  Ref<Collider> a, b;  // a has the lower instance id
  bool trigger = false;
  glm::vec3 relativeVelocity{0.0f};    // of a against b
  std::vector<ContactPoint> points;  // normals from b towards a
};

enum class ContactPhase { Enter, Stay, Exit };

// Triggers get OnTrigger*, solid pairs OnCollision* (no stay message for those).
void Deliver(const Contact& contact, ContactPhase phase);

}  // namespace engine::physics_detail
