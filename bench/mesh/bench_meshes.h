// Closed meshes of given triangle counts, shared by the slicer and CGAL benchmarks.
#pragma once

#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_shapes.h"

#include <glm/glm.hpp>

#include <unordered_map>

namespace bench {

// A UV sphere with exactly `triangles` faces for 1,000 / 5,120 / 10,000.
inline engine::Mesh SphereWithTriangles(int triangles) {
  switch (triangles) {
    case 1000: return engine::MeshShapes::Sphere(0.5f, 25, 21);
    case 5120: return engine::MeshShapes::Sphere(0.5f, 64, 41);
    default: return engine::MeshShapes::Sphere(0.5f, 100, 51);
  }
}

// Positions welded across seams, for libraries that need a manifold vertex graph.
struct WeldedMesh {
  std::vector<glm::vec3> points;
  std::vector<glm::uvec3> faces;
};

inline WeldedMesh Weld(const engine::Mesh& m) {
  struct Hash {
    size_t operator()(const glm::vec3& p) const {
      auto h = [](float f) { return std::hash<float>()(f); };
      return h(p.x) ^ (h(p.y) * 31) ^ (h(p.z) * 131);
    }
  };
  WeldedMesh w;
  std::unordered_map<glm::vec3, uint32_t, Hash> ids;
  std::vector<uint32_t> remap(m.vertices().size());
  for (size_t i = 0; i < remap.size(); ++i) {
    auto [it, fresh] = ids.try_emplace(m.vertices()[i], static_cast<uint32_t>(w.points.size()));
    if (fresh) w.points.push_back(m.vertices()[i]);
    remap[i] = it->second;
  }
  for (int s = 0; s < m.subMeshCount(); ++s) {
    const auto& t = m.GetTriangles(s);
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
      glm::uvec3 f(remap[t[i]], remap[t[i + 1]], remap[t[i + 2]]);
      if (f.x != f.y && f.y != f.z && f.z != f.x) w.faces.push_back(f);
    }
  }
  return w;
}

// The cutting plane used by both sides: oblique, off centre, missing every vertex.
inline glm::vec3 PlanePoint() { return {0.013f, 0.021f, -0.017f}; }
inline glm::vec3 PlaneNormal() { return glm::normalize(glm::vec3(0.31f, 0.87f, -0.22f)); }

}  // namespace bench
