// SphereCollider: a ball of `radius` around `center`; a non-uniform scale uses its largest axis.
#pragma once

#include "engine/physics/collider.h"

namespace engine {

class SphereCollider : public Behaviour<SphereCollider, Collider> {
 public:
  const glm::vec3& center() const { return center_; }
  void SetCenter(const glm::vec3& c) { center_ = c; ShapeChanged(); }
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = std::abs(r); ShapeChanged(); }

  ColliderShape shape() const override;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  glm::vec3 center_{0.0f};
  float radius_ = 0.5f;
};

}  // namespace engine
