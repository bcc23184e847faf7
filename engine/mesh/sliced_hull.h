// SlicedHull: the two meshes of one cut, waiting to become scene objects.
//
// Each Create call builds a new root object copied from the whole object: its world position,
// rotation and scale, name, tag and layer, and its materials, with the cross-section material
// on the cap sub-mesh. Nothing else is copied: the caller adds the piece's behaviour.
#pragma once

#include "engine/mesh/material.h"
#include "engine/mesh/mesh.h"

namespace engine {

class GameObject;

class SlicedHull {
 public:
  SlicedHull(MeshRef upper, MeshRef lower, int capSubMesh)
      : upper_(std::move(upper)), lower_(std::move(lower)), capSubMesh_(capSubMesh) {}

  // The piece on the side the plane's normal points to.
  GameObject* CreateUpperHull(const GameObject* original, MaterialRef crossSectionMaterial) const;
  GameObject* CreateLowerHull(const GameObject* original, MaterialRef crossSectionMaterial) const;

  const MeshRef& upperHull() const { return upper_; }
  const MeshRef& lowerHull() const { return lower_; }
  int capSubMesh() const { return capSubMesh_; }

 private:
  GameObject* CreatePiece(const GameObject* original, const MeshRef& mesh, MaterialRef cap,
                          const char* suffix) const;

  MeshRef upper_;
  MeshRef lower_;
  int capSubMesh_;
};

}  // namespace engine
