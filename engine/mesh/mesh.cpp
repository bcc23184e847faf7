/*
 * Stores the mesh arrays and keeps two derived values in step with them: the bounds, refreshed
 * whenever positions are replaced, and the version, renewed through Touch by each change to
 * attributes or triangles. Setters take arrays by value and move them in without comparing
 * attribute counts, so a mesh may be inconsistent between calls. Validate is the check to run once
 * all arrays are set.
 */
#include "engine/mesh/mesh.h"

#include <atomic>
#include <stdexcept>

namespace engine {
namespace {
// Starts at 1, which leaves version 0 to meshes that were never edited.
std::atomic<uint64_t> gNextVersion{1};
}  // namespace

// Relaxed order is enough: only distinct numbers are needed, and the counter publishes no other
// data.
void Mesh::Touch() { version_ = gNextVersion.fetch_add(1, std::memory_order_relaxed); }

void Mesh::SetVertices(std::vector<glm::vec3> v) {
  vertices_ = std::move(v);
  RecalculateBounds();
  Touch();
}

void Mesh::SetNormals(std::vector<glm::vec3> n) {
  normals_ = std::move(n);
  Touch();
}

void Mesh::SetUV(std::vector<glm::vec2> uv) {
  uv_ = std::move(uv);
  Touch();
}

void Mesh::SetColors(std::vector<glm::vec4> c) {
  colors_ = std::move(c);
  Touch();
}

void Mesh::SetSubMeshCount(int count) {
  if (count < 0) throw std::invalid_argument("Mesh::SetSubMeshCount: count must not be negative");
  subMeshes_.resize(static_cast<size_t>(count));
  Touch();
}

const std::vector<uint32_t>& Mesh::GetTriangles(int subMesh) const {
  if (subMesh < 0 || subMesh >= subMeshCount())
    throw std::out_of_range("Mesh::GetTriangles: no such sub-mesh");
  return subMeshes_[static_cast<size_t>(subMesh)];
}

void Mesh::SetTriangles(std::vector<uint32_t> indices, int subMesh) {
  // Both checks come before any change, so a throw leaves the mesh as it was.
  if (subMesh < 0) throw std::out_of_range("Mesh::SetTriangles: negative sub-mesh");
  if (indices.size() % 3 != 0)
    throw std::invalid_argument("Mesh::SetTriangles: index count must be a multiple of three");
  // Writing sub-mesh 2 of an empty mesh also creates empty lists 0 and 1.
  if (subMesh >= subMeshCount()) subMeshes_.resize(static_cast<size_t>(subMesh) + 1);
  subMeshes_[static_cast<size_t>(subMesh)] = std::move(indices);
  Touch();
}

std::vector<uint32_t> Mesh::triangles() const {
  std::vector<uint32_t> all;
  all.reserve(triangleCount() * 3);
  for (const auto& s : subMeshes_) all.insert(all.end(), s.begin(), s.end());
  return all;
}

size_t Mesh::triangleCount() const {
  size_t n = 0;
  for (const auto& s : subMeshes_) n += s.size() / 3;
  return n;
}

// Leaves the version alone; SetVertices renews it after calling this.
void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  glm::vec3 lo = vertices_[0], hi = vertices_[0];
  for (const auto& p : vertices_) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
  std::vector<glm::vec3> n(vertices_.size(), glm::vec3(0.0f));
  const uint32_t count = static_cast<uint32_t>(vertices_.size());
  for (const auto& s : subMeshes_) {
    for (size_t i = 0; i + 2 < s.size(); i += 3) {
      uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
      // A triangle with a bad index is skipped whole, before any vertex is read.
      if (a >= count || b >= count || c >= count) continue;
      // The unnormalised cross product weighs each face by its area.
      glm::vec3 f = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
      n[a] += f;
      n[b] += f;
      n[c] += f;
    }
  }
  for (auto& v : n) {
    float len = glm::length(v);
    // Vertices no face uses, or whose faces cancel out, have no direction and get straight up.
    v = len > 0.0f ? v / len : glm::vec3(0.0f, 1.0f, 0.0f);
  }
  normals_ = std::move(n);
  Touch();
}

// Reports the first problem found; an empty mesh passes.
std::string Mesh::Validate() const {
  const size_t count = vertices_.size();
  if (!normals_.empty() && normals_.size() != count) return "normal count differs from vertex count";
  if (!uv_.empty() && uv_.size() != count) return "uv count differs from vertex count";
  if (!colors_.empty() && colors_.size() != count) return "colour count differs from vertex count";
  for (size_t s = 0; s < subMeshes_.size(); ++s) {
    if (subMeshes_[s].size() % 3 != 0)
      return "sub-mesh " + std::to_string(s) + " index count is not a multiple of three";
    for (uint32_t i : subMeshes_[s])
      if (i >= count) return "sub-mesh " + std::to_string(s) + " indexes past the vertices";
  }
  return {};
}

// The name survives, and the version still moves on so that cached data is rebuilt.
void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  colors_.clear();
  subMeshes_.clear();
  bounds_ = Bounds();
  Touch();
}

}  // namespace engine
