// Closed test meshes shared by the mesh tests: convex, concave and multi-loop cases.
#pragma once

#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_shapes.h"

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace engine::testing {

// A banana: a tapering tube bent along a quarter arc, blunt at both ends.
inline Mesh Banana(int steps = 24, int sides = 14) {
  std::vector<glm::vec3> path;
  std::vector<float> radii;
  for (int k = 0; k <= steps; ++k) {
    float t = static_cast<float>(k) / steps;
    float a = glm::half_pi<float>() * (t - 0.5f);
    path.emplace_back(std::sin(a) * 1.5f, 1.5f - std::cos(a) * 1.5f, 0.0f);
    radii.push_back(0.06f + 0.18f * std::sin(glm::pi<float>() * t));
  }
  return MeshShapes::Tube(path, radii, sides);
}

// A five-pointed star outline, concave at every inner corner.
inline std::vector<glm::vec2> StarOutline(float outer = 1.0f, float inner = 0.4f) {
  std::vector<glm::vec2> pts;
  for (int k = 0; k < 10; ++k) {
    float a = glm::pi<float>() * k / 5.0f + glm::half_pi<float>();
    float r = k % 2 == 0 ? outer : inner;
    pts.emplace_back(r * std::cos(a), r * std::sin(a));
  }
  return pts;
}

struct NamedMesh {
  std::string name;
  Mesh mesh;
};

inline std::vector<NamedMesh> ClosedShapes() {
  return {
      {"sphere", MeshShapes::Sphere(0.5f, 24, 16)},
      {"ellipsoid", MeshShapes::Ellipsoid({0.6f, 0.3f, 0.4f})},
      {"box", MeshShapes::Box({1.0f, 0.6f, 0.8f})},
      {"rounded_box", MeshShapes::RoundedBox({1.0f, 0.6f, 0.8f}, 0.15f, 3)},
      {"cylinder", MeshShapes::Cylinder(0.3f, 1.0f)},
      {"cone", MeshShapes::Cone(0.4f, 0.0f, 0.8f)},
      {"capsule", MeshShapes::Capsule(0.25f, 1.2f)},
      {"torus", MeshShapes::Torus(0.6f, 0.2f)},
      {"banana", Banana()},
      {"star", MeshShapes::Extrude(StarOutline(), 0.3f)},
      {"ingot", MeshShapes::Ingot({1.0f, 0.5f}, {0.7f, 0.3f}, 0.35f)},
  };
}

}  // namespace engine::testing
