// CapsuleCollider: a capsule of `height` end to end along axis `direction` (0 x, 1 y, 2 z).
#pragma once

#include "engine/physics/collider.h"

namespace engine {

class CapsuleCollider : public Behaviour<CapsuleCollider, Collider> {
 public:
  const glm::vec3& center() const { return center_; }
  void SetCenter(const glm::vec3& c) { center_ = c; ShapeChanged(); }
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = std::abs(r); ShapeChanged(); }
  float height() const { return height_; }
  void SetHeight(float h) { height_ = std::abs(h); ShapeChanged(); }
  int direction() const { return direction_; }
  void SetDirection(int axis);

  ColliderShape shape() const override;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  glm::vec3 center_{0.0f};
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace engine
