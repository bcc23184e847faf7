#include "engine/mesh/mesh_filter.h"

namespace engine {

Mesh* MeshFilter::mesh() {
  if (!sharedMesh_) return nullptr;
  // A copy made by Instantiate still points at the original's mesh; `ownsMesh_` copied along
  // would wrongly let both edit one mesh, so ownership is also checked by use count.
  if (!ownsMesh_ || sharedMesh_.use_count() > 1) {
    sharedMesh_ = std::make_shared<Mesh>(*sharedMesh_);
    ownsMesh_ = true;
  }
  return sharedMesh_.get();
}

}  // namespace engine
