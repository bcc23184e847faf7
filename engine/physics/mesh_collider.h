// MeshCollider: the convex hull of a mesh's vertices. Without a mesh of its own it takes the
// object's MeshFilter mesh, as cut pieces expect.
//
// Only convex collision is built: a concave mesh collides as its hull. Overlap queries against
// it are exact to the hull, not its bounds.
#pragma once

#include "engine/physics/collider.h"

namespace engine {

class MeshCollider : public Behaviour<MeshCollider, Collider> {
 public:
  MeshRef sharedMesh() const;
  void SetSharedMesh(MeshRef mesh) { mesh_ = std::move(mesh); ShapeChanged(); }
  bool convex() const { return convex_; }
  void SetConvex(bool convex) { convex_ = convex; ShapeChanged(); }

  ColliderShape shape() const override;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  MeshRef mesh_;
  bool convex_ = true;
};

}  // namespace engine
