// Procedural meshes for items built from shapes: spheres, boxes, surfaces of revolution, swept
// tubes and extruded outlines.
//
// Every shape is closed and wound counter-clockwise seen from outside, centred on the origin
// unless said otherwise, with normals and texture coordinates. Seam and hard-edge vertices are
// duplicated with bit-identical positions, so a welded edge check sees one closed surface and
// a plane cut meets the same point from both sides of a seam. Counts are clamped to sensible
// minimums rather than rejected.
#pragma once

#include "engine/mesh/mesh.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

class MeshShapes {
 public:
  static Mesh Sphere(float radius, int segments = 24, int rings = 16);
  static Mesh Ellipsoid(const glm::vec3& radii, int segments = 24, int rings = 16);
  static Mesh Box(const glm::vec3& size);
  // A box whose edges and corners are rounded with `radius` (clamped to half the smallest side).
  static Mesh RoundedBox(const glm::vec3& size, float radius, int cornerSegments = 4);
  static Mesh Cylinder(float radius, float height, int segments = 24);
  // Frustum between two radii along y; a zero radius makes a pointed end.
  static Mesh Cone(float bottomRadius, float topRadius, float height, int segments = 24);
  // Total height includes both hemispherical ends.
  static Mesh Capsule(float radius, float height, int segments = 24, int capRings = 8);
  // Ring around the y axis: `majorRadius` to the tube's centre, `minorRadius` of the tube.
  static Mesh Torus(float majorRadius, float minorRadius, int segments = 32, int sides = 16);
  // Surface of revolution around y of a profile of (radius, y) points from bottom to top. Ends
  // with radius 0 close as points, others with flat caps. Repeat a point for a hard edge.
  static Mesh Lathe(const std::vector<glm::vec2>& profile, int segments = 24);
  // A tube swept along `path` with a radius per path point (rotation-minimising frames), ends
  // closed flat, or to a point where the radius is 0: bent items such as a banana.
  static Mesh Tube(const std::vector<glm::vec3>& path, const std::vector<float>& radii, int sides = 16);
  // A simple outline in the xy plane (any winding, may be concave) extruded along z by `depth`.
  static Mesh Extrude(const std::vector<glm::vec2>& outline, float depth);
  // A gold-ingot block: rectangle `bottom` (x, z sizes) at y = -height/2 tapering to `top`.
  static Mesh Ingot(const glm::vec2& bottom, const glm::vec2& top, float height);

  // Appends `src` transformed by `m` to `dst`; sub-mesh k of src goes to sub-mesh
  // `firstSubMesh` + k of dst. For items made of several closed parts.
  static void Append(Mesh& dst, const Mesh& src, const glm::mat4& m, int firstSubMesh = 0);
  // Fills the vertex colours with one colour.
  static void Paint(Mesh& mesh, const glm::vec4& color);
};

}  // namespace engine
