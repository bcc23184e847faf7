// Triangle mesh: per-vertex positions, normals, texture coordinates and colours, and one
// triangle list per material slot (sub-mesh).
//
// Attribute arrays other than positions are optional: an empty array means the mesh has no
// such attribute, otherwise it holds exactly one entry per vertex. Triangles wind
// counter-clockwise seen from outside. `version()` changes on every edit so a renderer or a
// collider can keep what it built until the data really changed; versions are unique across
// all meshes, so assigning one mesh over another also reads as a change.
#pragma once

#include "engine/mesh/bounds.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  void SetVertices(std::vector<glm::vec3> v);
  const std::vector<glm::vec3>& normals() const { return normals_; }
  void SetNormals(std::vector<glm::vec3> n);
  const std::vector<glm::vec2>& uv() const { return uv_; }
  void SetUV(std::vector<glm::vec2> uv);
  const std::vector<glm::vec4>& colors() const { return colors_; }
  void SetColors(std::vector<glm::vec4> c);

  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  bool hasNormals() const { return !normals_.empty(); }
  bool hasUV() const { return !uv_.empty(); }
  bool hasColors() const { return !colors_.empty(); }

  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  // Grows with empty lists or drops the trailing ones.
  void SetSubMeshCount(int count);
  const std::vector<uint32_t>& GetTriangles(int subMesh) const;
  void SetTriangles(std::vector<uint32_t> indices, int subMesh);
  // All sub-meshes' indices, in sub-mesh order.
  std::vector<uint32_t> triangles() const;
  size_t triangleCount() const;

  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  // Area-weighted smooth normals per vertex index (seams stay hard).
  void RecalculateNormals();

  // Empty when the mesh is consistent, else what is wrong (index out of range, attribute
  // count mismatch, index list not a multiple of three).
  std::string Validate() const;

  void Clear();
  uint64_t version() const { return version_; }

 private:
  void Touch();

  std::string name_;
  std::vector<glm::vec3> vertices_;
  std::vector<glm::vec3> normals_;
  std::vector<glm::vec2> uv_;
  std::vector<glm::vec4> colors_;
  std::vector<std::vector<uint32_t>> subMeshes_;
  Bounds bounds_;
  uint64_t version_ = 0;
};

using MeshRef = std::shared_ptr<Mesh>;

}  // namespace engine
