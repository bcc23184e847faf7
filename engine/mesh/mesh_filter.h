// MeshFilter: the mesh an object is drawn and cut with, shared between copies of the object.
#pragma once

#include "engine/core/component.h"
#include "engine/mesh/mesh.h"

namespace engine {

class MeshFilter : public Behaviour<MeshFilter> {
 public:
  // Shared with every copy made by Instantiate; edits show on all of them.
  const MeshRef& sharedMesh() const { return sharedMesh_; }
  void SetSharedMesh(MeshRef mesh) { sharedMesh_ = std::move(mesh); }
  // This object's own mesh: the shared one is copied on first use, so edits stay local.
  Mesh* mesh();

  uint32_t UpdatePhases() const override { return 0; }

 private:
  MeshRef sharedMesh_;
  bool ownsMesh_ = false;
};

}  // namespace engine
