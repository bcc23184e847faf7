// Physics: scene-wide settings and queries on the current engine's physics world.
#pragma once

#include "engine/physics/physics_types.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <vector>

namespace engine {

class Physics {
 public:
  static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

  // Colliders on the masked layers touching the box; exact against every shape, convex meshes
  // included (a box that only touches a mesh's bounds finds nothing). Each collider once.
  static std::vector<Collider*> OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                           const glm::quat& orientation = glm::quat(1, 0, 0, 0),
                                           uint32_t layerMask = kAllLayers,
                                           QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);

  static glm::vec3 gravity();
  static void SetGravity(const glm::vec3& g);

  // Whether solid colliders on the two layers pass through each other (and triggers ignore).
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  // Moves every collider to its transform now, rather than at the next step or query.
  static void SyncTransforms();
};

}  // namespace engine
