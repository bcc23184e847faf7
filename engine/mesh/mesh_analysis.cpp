/*
 * Measures meshes by walking the triangle lists of their sub-meshes. Volume and area sum one term
 * per triangle in double precision, while CheckClosed first maps vertices to welded ids and then
 * counts how triangles walk each edge. Indices are used unchecked, so the mesh must already pass
 * Mesh::Validate.
 */
#include "engine/mesh/mesh_analysis.h"

#include <cmath>
#include <unordered_map>

namespace engine {
namespace {

// Welds positions into ids on a grid of cells `tol` wide; a point near a cell border also
// looks in the neighbouring cells so close points never split across a border.
class Welder {
 public:
  explicit Welder(float tol) : tol_(tol > 0.0f ? tol : 1e-6f) {}

  // Compares with the first point stored for an id, axis by axis, so an id never drifts: with
  // tolerance 1, x = 0.8 joins the point at 0, but 1.6 then starts a new id.
  uint32_t Id(const glm::vec3& p) {
    glm::ivec3 c = Cell(p);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          auto it = cells_.find(Key(c + glm::ivec3(dx, dy, dz)));
          if (it == cells_.end()) continue;
          for (uint32_t id : it->second)
            if (glm::all(glm::lessThanEqual(glm::abs(points_[id] - p), glm::vec3(tol_)))) return id;
        }
    uint32_t id = static_cast<uint32_t>(points_.size());
    points_.push_back(p);
    cells_[Key(c)].push_back(id);
    return id;
  }

 private:
  glm::ivec3 Cell(const glm::vec3& p) const { return glm::ivec3(glm::floor(p / tol_)); }
  // Keeps 21 bits per axis, so cells 2097152 apart share a bucket; that only costs time, as Id
  // compares real positions.
  static uint64_t Key(const glm::ivec3& c) {
    auto u = [](int v) { return static_cast<uint64_t>(static_cast<uint32_t>(v) & 0x1FFFFFu); };
    return u(c.x) | (u(c.y) << 21) | (u(c.z) << 42);
  }

  float tol_;
  std::vector<glm::vec3> points_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
};

}  // namespace

double MeshAnalysis::Volume(const Mesh& mesh) {
  const auto& v = mesh.vertices();
  double sum = 0.0;
  for (int s = 0; s < mesh.subMeshCount(); ++s) {
    const auto& t = mesh.GetTriangles(s);
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
      glm::dvec3 a(v[t[i]]), b(v[t[i + 1]]), c(v[t[i + 2]]);
      // Six times the signed volume of the tetrahedron from the origin to this triangle; the parts
      // outside the mesh cancel only if it is closed.
      sum += glm::dot(a, glm::cross(b, c));
    }
  }
  return sum / 6.0;
}

double MeshAnalysis::SubMeshArea(const Mesh& mesh, int subMesh) {
  const auto& v = mesh.vertices();
  const auto& t = mesh.GetTriangles(subMesh);
  double sum = 0.0;
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    glm::dvec3 a(v[t[i]]), b(v[t[i + 1]]), c(v[t[i + 2]]);
    sum += glm::length(glm::cross(b - a, c - a)) * 0.5;
  }
  return sum;
}

double MeshAnalysis::SurfaceArea(const Mesh& mesh) {
  double sum = 0.0;
  for (int s = 0; s < mesh.subMeshCount(); ++s) sum += SubMeshArea(mesh, s);
  return sum;
}

ClosedReport MeshAnalysis::CheckClosed(const Mesh& mesh, float weldTolerance) {
  Welder welder(weldTolerance);
  std::vector<uint32_t> ids(mesh.vertices().size());
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = welder.Id(mesh.vertices()[i]);

  // Per undirected edge: how often it is walked low->high and high->low.
  struct Use {
    uint32_t forward = 0;
    uint32_t backward = 0;
  };
  // One table serves all sub-meshes, so an edge between two materials still meets both its
  // triangles.
  std::unordered_map<uint64_t, Use> edges;
  ClosedReport report;
  for (int s = 0; s < mesh.subMeshCount(); ++s) {
    const auto& t = mesh.GetTriangles(s);
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
      uint32_t c[3] = {ids[t[i]], ids[t[i + 1]], ids[t[i + 2]]};
      if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) {
        ++report.degenerateTriangles;
        continue;
      }
      for (int e = 0; e < 3; ++e) {
        uint32_t a = c[e], b = c[(e + 1) % 3];
        // Corners 3 and 7 give one key in either direction; 3 to 7 counts as forward, 7 to 3 as
        // backward.
        uint64_t key = a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a);
        Use& u = edges[key];
        (a < b ? u.forward : u.backward)++;
      }
    }
  }
  report.edges = edges.size();
  for (const auto& [key, u] : edges) {
    uint32_t total = u.forward + u.backward;
    // Consistently wound neighbours walk their shared edge once each way, so of two uses exactly
    // one is forward.
    if (total == 1) ++report.boundaryEdges;
    else if (total > 2) ++report.nonManifoldEdges;
    else if (u.forward != 1) ++report.inconsistentEdges;
  }
  return report;
}

}  // namespace engine
