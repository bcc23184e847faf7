// Cuts a mesh by a plane into two closed meshes: the part on the side the normal points to
// (upper) and the rest (lower), each closed by a cap over the cross-section.
//
// Works in the mesh's own space and knows nothing of scene objects; `MeshSlicer` wraps it for
// game objects. Vertices within a small tolerance of the plane are taken as on it, so slivers
// and near-touching vertices never produce hairline triangles or cracks; triangles lying in the
// plane are dropped and the caps cover them. Cut edges get attributes interpolated from both
// ends, computed once per edge so neighbouring triangles share the exact same point.
#pragma once

#include "engine/mesh/mesh.h"

#include <glm/glm.hpp>

#include <optional>

namespace engine {

struct MeshCutPieces {
  Mesh upper;  // on the side the normal points to; its cap faces against the normal
  Mesh lower;  // its cap faces along the normal
  int capSubMesh = 0;  // the sub-mesh that holds the caps in both pieces
};

class MeshPlaneCut {
 public:
  // `capSubMesh` < 0 or >= the mesh's sub-mesh count appends a new sub-mesh for the caps; an
  // existing index adds the caps to that one (a piece cut again reuses its cap material).
  // Nothing when the plane leaves either side without a triangle.
  static std::optional<MeshCutPieces> Cut(const Mesh& mesh, const glm::vec3& planePoint,
                                          const glm::vec3& planeNormal, int capSubMesh = -1);
};

}  // namespace engine
