// Axis-aligned bounds: a centre and half sizes, as meshes, colliders and culling use them.
#pragma once

#include <glm/glm.hpp>

namespace engine {

// Stores a centre and half sizes and derives the corners and full size on request, so moving the
// centre keeps the size.
class Bounds {
 public:
  Bounds() = default;
  // Takes the full size: 4 is stored as an extent of 2.
  Bounds(const glm::vec3& center, const glm::vec3& size) : center_(center), extents_(size * 0.5f) {}

  static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max) {
    // For example, min 1 and max 5 give centre 3 and extent 2.
    return Bounds((min + max) * 0.5f, max - min);
  }

  const glm::vec3& center() const { return center_; }
  void SetCenter(const glm::vec3& c) { center_ = c; }
  const glm::vec3& extents() const { return extents_; }
  void SetExtents(const glm::vec3& e) { extents_ = e; }
  glm::vec3 size() const { return extents_ * 2.0f; }
  glm::vec3 min() const { return center_ - extents_; }
  glm::vec3 max() const { return center_ + extents_; }

  // Grows the box so it holds the point.
  void Encapsulate(const glm::vec3& p) {
    // A default box is a point at the origin, which stays inside as it grows.
    glm::vec3 lo = glm::min(min(), p);
    glm::vec3 hi = glm::max(max(), p);
    *this = FromMinMax(lo, hi);
  }

  bool Contains(const glm::vec3& p) const {
    glm::vec3 d = glm::abs(p - center_);
    // Points on the faces count as inside.
    return d.x <= extents_.x && d.y <= extents_.y && d.z <= extents_.z;
  }

  bool Intersects(const Bounds& o) const {
    glm::vec3 d = glm::abs(o.center_ - center_);
    // Touching boxes intersect: extents 1 and 2 with centres 3 apart pass.
    glm::vec3 e = o.extents_ + extents_;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
  }

  bool operator==(const Bounds&) const = default;

 private:
  glm::vec3 center_{0.0f};
  glm::vec3 extents_{0.0f};
};

}  // namespace engine
