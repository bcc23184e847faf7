// Collider: a shape on a GameObject that physics bodies touch, triggers notice and overlap
// queries find. It follows its object's transform and scale.
//
// A collider on an object (or under an object) with a Rigidbody moves with that body;
// otherwise it is static and moved only by its transform. A trigger is passed through, and the
// components of both objects get OnTriggerEnter / OnTriggerExit with the other collider.
// Unlike the common engine, a trigger also notices colliders without bodies (the camera rig
// moves by its transform alone). Shapes are described here and built by the physics world,
// so no header outside the module sees the physics library.
#pragma once

#include "engine/core/component.h"
#include "engine/mesh/bounds.h"
#include "engine/mesh/mesh.h"

#include <glm/glm.hpp>

namespace engine {

class Rigidbody;

// A collider's shape in its object's unscaled space; scale is applied when it is built.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, ConvexMesh };
  Kind kind = Kind::Box;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};   // box
  float radius = 0.5f;    // sphere, capsule
  float height = 2.0f;    // capsule, end to end
  int direction = 1;      // capsule axis: 0 x, 1 y, 2 z
  MeshRef mesh;           // convex mesh
};

class Collider : public Component {
 public:
  Collider() = default;
  Collider(const Collider& other);
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);

  // The body this collider moves with: the nearest enabled Rigidbody on its object or above.
  Rigidbody* attachedRigidbody() const;
  // World-space bounds as the physics world last placed the collider.
  Bounds bounds() const;

  virtual ColliderShape shape() const = 0;

  void OnEnable() override;
  void OnDisable() override;
  uint32_t UpdatePhases() const override { return 0; }

 protected:
  // Tells the physics world the shape changed and must be rebuilt.
  void ShapeChanged();

 private:
  bool isTrigger_ = false;
};

}  // namespace engine
