// Geometric checks on meshes: enclosed volume, surface area, and whether a mesh is a closed,
// consistently wound surface.
//
// Closedness is judged on welded positions, not vertex indices: hard edges and texture seams
// duplicate vertices at one position, and the surface is still closed across them.
#pragma once

#include "engine/mesh/mesh.h"

#include <cstddef>

namespace engine {

struct ClosedReport {
  size_t edges = 0;              // distinct undirected edges after welding
  size_t boundaryEdges = 0;      // used by one triangle only
  size_t nonManifoldEdges = 0;   // used by more than two triangles
  size_t inconsistentEdges = 0;  // used twice in the same direction: a flipped neighbour
  size_t degenerateTriangles = 0;  // two corners weld to the same point
  bool closed() const { return edges > 0 && boundaryEdges == 0 && nonManifoldEdges == 0 && inconsistentEdges == 0; }
};

class MeshAnalysis {
 public:
  // Signed volume (divergence theorem), positive for an outward-wound closed mesh.
  static double Volume(const Mesh& mesh);
  static double SurfaceArea(const Mesh& mesh);
  static double SubMeshArea(const Mesh& mesh, int subMesh);
  // Positions closer than `weldTolerance` count as one point.
  static ClosedReport CheckClosed(const Mesh& mesh, float weldTolerance = 1e-6f);
};

}  // namespace engine
