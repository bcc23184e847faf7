/*
 * Turns lines of points into flat, camera-facing triangle strips. Both renderers gather world
 * positions and hand them to BuildRibbon, which writes the mesh for a given eye position. The
 * trail also records where its object has been: LateUpdate drops expired points and adds new ones,
 * and BuildMesh fades them by age.
 */
#include "engine/render/line_renderer.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"

#include <algorithm>

namespace engine {

// Each point gives two vertices, one on either side, and each gap between points two triangles.
// Fewer than two points leave the mesh empty.
void BuildRibbon(const std::vector<glm::vec3>& points, const std::vector<float>& alpha, const RibbonStyle& style,
                 const glm::vec3& eye, Mesh& out) {
  out.Clear();
  const size_t n = points.size();
  if (n < 2) return;
  std::vector<glm::vec3> vertices;
  std::vector<glm::vec4> colours;
  std::vector<uint32_t> triangles;
  vertices.reserve(2 * n);
  colours.reserve(2 * n);
  triangles.reserve(6 * (n - 1));
  glm::vec3 side(0.0f);
  for (size_t i = 0; i < n; ++i) {
    // Inner points take their direction from both neighbours, which smooths corners; the two ends
    // use their single neighbour.
    const glm::vec3 along = points[std::min(i + 1, n - 1)] - points[i == 0 ? 0 : i - 1];
    const glm::vec3 across = glm::cross(along, eye - points[i]);
    // Stretches where points coincide keep the last good side.
    if (glm::length(across) > 1e-7f) side = glm::normalize(across);
    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
    const glm::vec3 offset = side * (style.WidthAt(t) * 0.5f);
    glm::vec4 c = style.ColorAt(t);
    // Points beyond the end of the alpha list keep the style's own alpha, so an empty list means
    // no fading.
    if (i < alpha.size()) c.a *= alpha[i];
    vertices.push_back(points[i] + offset);
    vertices.push_back(points[i] - offset);
    colours.push_back(c);
    colours.push_back(c);
    if (i + 1 < n) {
      const auto k = static_cast<uint32_t>(2 * i);
      // Vertices 2i and 2i + 1 belong to point i: for i = 1 the triangles are 2, 4, 3 and 3, 4, 5.
      triangles.insert(triangles.end(), {k, k + 2, k + 1, k + 1, k + 2, k + 3});
    }
  }
  out.SetVertices(std::move(vertices));
  out.SetColors(std::move(colours));
  out.SetTriangles(std::move(triangles), 0);
}

void LineRenderer::SetPositionCount(int n) { positions_.resize(static_cast<size_t>(std::max(n, 0)), glm::vec3(0)); }

void LineRenderer::SetPosition(int index, const glm::vec3& p) {
  if (index < 0 || index >= positionCount()) return;
  positions_[static_cast<size_t>(index)] = p;
}

glm::vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return glm::vec3(0);
  return positions_[static_cast<size_t>(index)];
}

void LineRenderer::BuildMesh(const glm::vec3& eye, Mesh& out) const {
  if (useWorldSpace) {
    BuildRibbon(positions_, {}, style, eye, out);
    return;
  }
  std::vector<glm::vec3> world;
  world.reserve(positions_.size());
  for (const auto& p : positions_) world.push_back(transform()->TransformPoint(p));
  BuildRibbon(world, {}, style, eye, out);
}

double TrailRenderer::Now() const { return useUnscaledTime ? Time::unscaledTimeAsDouble() : Time::timeAsDouble(); }

void TrailRenderer::Clear() { points_.clear(); }

std::vector<glm::vec3> TrailRenderer::points() const {
  std::vector<glm::vec3> out;
  out.reserve(points_.size());
  for (const auto& p : points_) out.push_back(p.position);
  return out;
}

// A trail switched back on starts where its object is now, not where it was switched off.
void TrailRenderer::OnEnable() { Clear(); }

void TrailRenderer::LateUpdate() {
  const double now = Now();
  // Runs even when not emitting, so a stopped trail still fades out and empties.
  std::erase_if(points_, [&](const Point& p) { return now - p.born > time; });
  if (!emitting) return;
  const glm::vec3 here = transform()->position();
  // Points are appended in time order, so the oldest is first and sits at t = 0 of the style.
  if (points_.empty() || glm::distance(points_.back().position, here) >= minVertexDistance) {
    points_.push_back(Point{here, now});
  }
}

void TrailRenderer::BuildMesh(const glm::vec3& eye, Mesh& out) const {
  const double now = Now();
  std::vector<glm::vec3> world;
  std::vector<float> alpha;
  world.reserve(points_.size() + 1);
  for (const auto& p : points_) {
    world.push_back(p.position);
    // Alpha falls linearly with age: with a time of 2, a point 0.5 old gets 0.75.
    alpha.push_back(time > 0 ? std::clamp(1.0f - static_cast<float>((now - p.born) / time), 0.0f, 1.0f) : 1.0f);
  }
  // The newest end follows the object between recorded points.
  if (emitting && !points_.empty()) {
    world.push_back(transform()->position());
    alpha.push_back(1.0f);
  }
  BuildRibbon(world, alpha, style, eye, out);
}

}  // namespace engine
