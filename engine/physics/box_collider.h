// BoxCollider: a box of `size`, centred at `center` in the object's space.
#pragma once

#include "engine/physics/collider.h"

namespace engine {

class BoxCollider : public Behaviour<BoxCollider, Collider> {
 public:
  const glm::vec3& center() const { return center_; }
  void SetCenter(const glm::vec3& c) { center_ = c; ShapeChanged(); }
  const glm::vec3& size() const { return size_; }
  void SetSize(const glm::vec3& s) { size_ = glm::abs(s); ShapeChanged(); }

  ColliderShape shape() const override;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  glm::vec3 center_{0.0f};
  glm::vec3 size_{1.0f};
};

}  // namespace engine
