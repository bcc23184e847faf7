// Triangulates planar polygons with holes by ear clipping, for the caps of cut meshes and the
// ends of extruded shapes.
//
// Loops may be given in any mix: the sign of each loop's area decides its role (positive,
// counter-clockwise: an outline; negative: a hole), and every hole joins the smallest outline
// that contains it, so nested islands inside holes work. Every loop edge appears in exactly
// one output triangle with the loop's own direction, so the result always closes against the
// loops' edges, even when a degenerate input forces a poor triangle.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine {

class PolygonTriangulator {
 public:
  // `points` holds all loops back to back; `loopEnds[k]` is one past the last point of loop k.
  // Appends counter-clockwise triangles as indices into `points` to `out`. Loops with fewer
  // than three points or no area are skipped. Returns false when some outline needed the
  // forced fallback (the triangles then still close, but may overlap).
  static bool Triangulate(const std::vector<glm::dvec2>& points, const std::vector<uint32_t>& loopEnds,
                          std::vector<uint32_t>& out);

  // Twice the signed area of points[begin, end): positive when counter-clockwise.
  static double SignedArea2(const std::vector<glm::dvec2>& points, uint32_t begin, uint32_t end);
};

}  // namespace engine
