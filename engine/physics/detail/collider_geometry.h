// Internal to engine/physics: what the physics world builds for one collider, and the exact
// box test of the overlap query. Includes Bullet, so nothing outside this module includes it.
#pragma once

#include "engine/mesh/mesh.h"
#include "engine/physics/collider.h"

#include <btBulletCollisionCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>

namespace engine::physics_detail {

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

// A collider's shape built at its object's current scale, with what mass and queries need.
struct ColliderGeometry {
  std::unique_ptr<btCollisionShape> shape;
  ColliderShape::Kind kind = ColliderShape::Kind::Box;
  glm::vec3 scale{1.0f};
  glm::vec3 offset{0.0f};    // shape centre in the object's frame, scaled
  glm::vec3 localCom{0.0f};  // centre of mass in the object's frame, scaled
  double volume = 0.0;
  // Spheres in the shape's frame inside and around a hull, so most queries skip the exact test.
  glm::vec3 sphereCenter{0.0f};
  float innerRadius = 0.0f;
  float outerRadius = 0.0f;
  const Mesh* mesh = nullptr;  // what a convex mesh was built from, to notice edits
  uint64_t meshVersion = 0;
};

void BuildColliderGeometry(const Collider& collider, ColliderGeometry& out);

// The overlap query's box, with the frame its distance tests work in.
struct QueryBox {
  QueryBox(const btBoxShape& shape, const btTransform& pose, const btVector3& half);
  const btBoxShape& shape;
  btTransform pose;
  btTransform inverse;
  btVector3 half;
  btScalar marginInside;
  // Distance from a world point to the box.
  btScalar Distance(const btVector3& world) const;
};

// Whether the box really touches the shape placed at `pose` (exact, not by bounds).
bool Touches(const QueryBox& box, const ColliderGeometry& geometry, const btCollisionShape* shape,
             const btTransform& pose);

}  // namespace engine::physics_detail
