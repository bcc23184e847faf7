/*
 * Generates solid primitives and joins meshes. Most shapes collect vertices and triangles in a
 * Builder, whose Build hands them over as a one-sub-mesh Mesh; the round ones built on an axis
 * describe a profile and leave the surface and end caps to LatheImpl. Corners are repeated
 * wherever normals or texture coordinates differ, so edges stay sharp and seams can wrap. Radii
 * are compared with exactly zero to detect a pole, so profile code sets that value outright.
 * Append and Paint work on finished meshes instead.
 */
#include "engine/mesh/mesh_shapes.h"

#include "engine/mesh/polygon_triangulator.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Accumulates one sub-mesh of vertices and triangles.
struct Builder {
  std::vector<glm::vec3> pos, nrm;
  std::vector<glm::vec2> uv;
  std::vector<uint32_t> tri;

  // Never merges equal points; the returned index is what Tri expects.
  uint32_t Vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& t) {
    pos.push_back(p);
    nrm.push_back(n);
    uv.push_back(t);
    return static_cast<uint32_t>(pos.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    tri.push_back(a);
    tri.push_back(b);
    tri.push_back(c);
  }
  // Flat quad a-b-c-d, counter-clockwise seen from outside.
  void Quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d) {
    // The normal comes from a, b and c alone, so d has to lie in their plane for the shading to
    // fit.
    glm::vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    n = len > 0.0f ? n / len : glm::vec3(0, 1, 0);
    // Four vertices per quad, none shared with its neighbours, keep the edges between quads hard.
    uint32_t i = Vertex(a, n, {0, 0});
    Vertex(b, n, {1, 0});
    Vertex(c, n, {1, 1});
    Vertex(d, n, {0, 1});
    Tri(i, i + 1, i + 2);
    Tri(i, i + 2, i + 3);
  }
  // Moves the arrays out, so a builder is good for one mesh. Sub-mesh 0 is created even when there
  // are no triangles.
  Mesh Build(const char* name) {
    Mesh m(name);
    m.SetVertices(std::move(pos));
    m.SetNormals(std::move(nrm));
    m.SetUV(std::move(uv));
    m.SetTriangles(std::move(tri), 0);
    return m;
  }
};

// cos/sin of k * 2pi / n for k in [0, n]; entry n repeats entry 0 exactly, so seams match.
struct Circle {
  std::vector<float> c, s;
  explicit Circle(int n) : c(static_cast<size_t>(n) + 1), s(static_cast<size_t>(n) + 1) {
    for (int k = 0; k < n; ++k) {
      double a = glm::two_pi<double>() * k / n;
      c[k] = static_cast<float>(std::cos(a));
      s[k] = static_cast<float>(std::sin(a));
    }
    // Computing sin(2pi) would give a tiny non-zero value and leave a hairline gap at the seam.
    c[n] = c[0];
    s[n] = s[0];
  }
};

// Surface of revolution. `normals2d`, when given, are exact outward (radial, y) normals.
Mesh LatheImpl(const std::vector<glm::vec2>& profile, const std::vector<glm::vec2>* normals2d, int segments,
               const char* name) {
  Builder b;
  // Three segments are the least that enclose a volume.
  const int n = std::max(segments, 3);
  const int count = static_cast<int>(profile.size());
  if (count < 2) return b.Build(name);
  Circle circle(n);

  // Direction of the profile at point k, ignoring a neighbour at the same position. Repeating a
  // point therefore gives each twin the direction of its own side: in (1,0), (1,1), (1,1), (0,1)
  // the second point gets (0,1) and the third (-1,0).
  auto tangent = [&](int k) {
    bool hasPrev = k > 0 && profile[k - 1] != profile[k];
    bool hasNext = k + 1 < count && profile[k + 1] != profile[k];
    glm::vec2 t(0, 1);
    if (hasPrev && hasNext) t = profile[k + 1] - profile[k - 1];
    else if (hasNext) t = profile[k + 1] - profile[k];
    else if (hasPrev) t = profile[k] - profile[k - 1];
    return t;
  };

  std::vector<uint32_t> ringStart(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    glm::vec2 pn;
    if (normals2d) {
      pn = (*normals2d)[k];
    } else {
      glm::vec2 t = tangent(k);
      // A quarter turn to the right points away from the axis when the profile runs upwards:
      // direction (0,1) gives normal (1,0).
      pn = glm::vec2(t.y, -t.x);
    }
    float len = glm::length(pn);
    pn = len > 0.0f ? pn / len : glm::vec2(1, 0);
    ringStart[k] = static_cast<uint32_t>(b.pos.size());
    const float r = profile[k].x, y = profile[k].y;
    // Spaced by point number, not by length along the profile.
    const float v = static_cast<float>(k) / static_cast<float>(count - 1);
    // One vertex more than there are segments: the last repeats the first position with u = 1, so
    // the texture does not run backwards across the seam.
    for (int j = 0; j <= n; ++j) {
      glm::vec3 p(r * circle.c[j], y, r * circle.s[j]);
      glm::vec3 nn(pn.x * circle.c[j], pn.y, pn.x * circle.s[j]);
      b.Vertex(p, nn, {static_cast<float>(j) / n, v});
    }
  }
  for (int k = 0; k + 1 < count; ++k) {
    if (profile[k] == profile[k + 1]) continue;  // a hard edge: no band between the twins
    // On the axis a ring shrinks to one point, and of each cell's two triangles the one with its
    // edge on that ring would have no area.
    const bool bottomPole = profile[k].x == 0.0f;
    const bool topPole = profile[k + 1].x == 0.0f;
    if (bottomPole && topPole) continue;
    for (int j = 0; j < n; ++j) {
      uint32_t a = ringStart[k] + j, c = a + 1;
      uint32_t bb = ringStart[k + 1] + j, d = bb + 1;
      if (!bottomPole) b.Tri(a, bb, c);
      if (!topPole) b.Tri(c, bb, d);
    }
  }
  // Flat caps where an end does not close to a point.
  for (int end = 0; end < 2; ++end) {
    const int k = end == 0 ? 0 : count - 1;
    const float r = profile[k].x, y = profile[k].y;
    if (r == 0.0f) continue;
    const glm::vec3 nn(0, end == 0 ? -1.0f : 1.0f, 0);
    // The cap has its own centre and rim vertices, because the side's rim normals point outwards
    // rather than along the axis.
    uint32_t c = b.Vertex({0, y, 0}, nn, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.pos.size());
    for (int j = 0; j <= n; ++j)
      b.Vertex({r * circle.c[j], y, r * circle.s[j]}, nn, {0.5f + 0.5f * circle.c[j], 0.5f + 0.5f * circle.s[j]});
    for (int j = 0; j < n; ++j) {
      // Angles run from x towards z, so increasing order faces down; the top cap swaps two corners
      // to face up.
      if (end == 0) b.Tri(c, first + j, first + j + 1);
      else b.Tri(c, first + j + 1, first + j);
    }
  }
  return b.Build(name);
}

}  // namespace

Mesh MeshShapes::Sphere(float radius, int segments, int rings) {
  // Two rings are the minimum: bottom pole, equator, top pole.
  const int rs = std::max(rings, 2);
  std::vector<glm::vec2> profile, normals;
  for (int k = 0; k <= rs; ++k) {
    double th = glm::pi<double>() * k / rs;
    // The sine of pi is not exactly zero in floating point; without this LatheImpl would miss the
    // top pole and add a tiny cap there.
    float s = (k == 0 || k == rs) ? 0.0f : static_cast<float>(std::sin(th));
    // The minus sign starts the profile at the bottom, the direction LatheImpl needs for outward
    // faces.
    float c = static_cast<float>(-std::cos(th));
    profile.emplace_back(radius * s, radius * c);
    normals.emplace_back(s, c);
  }
  return LatheImpl(profile, &normals, segments, "Sphere");
}

// Stretches a unit sphere. All radii must be greater than zero, as the normals are divided by
// them.
Mesh MeshShapes::Ellipsoid(const glm::vec3& radii, int segments, int rings) {
  Mesh m = Sphere(1.0f, segments, rings);
  std::vector<glm::vec3> p = m.vertices(), n = m.normals();
  for (size_t i = 0; i < p.size(); ++i) {
    p[i] *= radii;
    // Normals scale inversely to positions: with radii (2, 1, 1), the normal (0.71, 0.71, 0)
    // becomes about (0.45, 0.89, 0), leaning away from the long axis.
    n[i] = glm::normalize(n[i] / radii);
  }
  m.SetVertices(std::move(p));
  m.SetNormals(std::move(n));
  m.SetName("Ellipsoid");
  return m;
}

Mesh MeshShapes::Box(const glm::vec3& size) {
  const glm::vec3 h = size * 0.5f;
  Builder b;
  // Corners 0 to 3 go round the bottom, and corner k + 4 sits above corner k.
  const glm::vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z},
                          {-h.x, h.y, -h.z},  {h.x, h.y, -h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
  b.Quad(c[0], c[1], c[2], c[3]);  // bottom
  b.Quad(c[4], c[7], c[6], c[5]);  // top
  b.Quad(c[0], c[4], c[5], c[1]);  // -z
  b.Quad(c[1], c[5], c[6], c[2]);  // +x
  b.Quad(c[2], c[6], c[7], c[3]);  // +z
  b.Quad(c[3], c[7], c[4], c[0]);  // -x
  return b.Build("Box");
}

// The second component of `bottom` and `top` is the size along z. Matching bottom and top edges
// are parallel, so each side is flat whatever the two sizes are.
Mesh MeshShapes::Ingot(const glm::vec2& bottom, const glm::vec2& top, float height) {
  const glm::vec2 hb = bottom * 0.5f, ht = top * 0.5f;
  const float y = height * 0.5f;
  const glm::vec3 b0(-hb.x, -y, -hb.y), b1(hb.x, -y, -hb.y), b2(hb.x, -y, hb.y), b3(-hb.x, -y, hb.y);
  const glm::vec3 t0(-ht.x, y, -ht.y), t1(ht.x, y, -ht.y), t2(ht.x, y, ht.y), t3(-ht.x, y, ht.y);
  Builder b;
  b.Quad(b0, b1, b2, b3);
  b.Quad(t0, t3, t2, t1);
  b.Quad(b0, t0, t1, b1);
  b.Quad(b1, t1, t2, b2);
  b.Quad(b2, t2, t3, b3);
  b.Quad(b3, t3, t0, b0);
  return b.Build("Ingot");
}

Mesh MeshShapes::RoundedBox(const glm::vec3& size, float radius, int cornerSegments) {
  const glm::vec3 h = size * 0.5f;
  // At the largest radius, half the shortest side, the flat part vanishes along that axis.
  const float r = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}));
  if (r <= 0.0f) return Box(size);
  const int cs = std::max(cornerSegments, 1);
  const glm::vec3 inner = h - glm::vec3(r);

  // Per axis: grid coordinates on the unrounded box, dense where the surface bends.
  std::vector<float> axis[3];
  // With half size 1, radius 0.25 and 2 corner segments, `half` is 0.75, 0.875, 1 and the axis
  // reads -1, -0.875, -0.75, 0.75, 0.875, 1. One wide cell spans the flat middle.
  for (int a = 0; a < 3; ++a) {
    std::vector<float> half;  // from the flat part's edge outwards
    // The last entry is the half size itself, not a rounded sum, so neighbouring faces start from
    // identical border points.
    for (int k = 0; k <= cs; ++k) half.push_back(k == cs ? h[a] : inner[a] + r * static_cast<float>(k) / cs);
    for (int k = cs; k >= 0; --k) axis[a].push_back(-half[k]);
    // Without a flat part both halves would begin at 0; skipping one avoids a strip of zero width.
    for (int k = inner[a] > 0.0f ? 0 : 1; k <= cs; ++k) axis[a].push_back(half[k]);
  }

  Builder b;
  for (int a = 0; a < 3; ++a) {
    for (int sign = -1; sign <= 1; sign += 2) {
      int u = (a + 1) % 3, v = (a + 2) % 3;
      // Swapping the axes on the negative side keeps u x v pointing outwards, so one triangle
      // order serves all six faces.
      if (sign < 0) std::swap(u, v);
      const auto& au = axis[u];
      const auto& av = axis[v];
      const uint32_t base = static_cast<uint32_t>(b.pos.size());
      for (size_t i = 0; i < au.size(); ++i)
        for (size_t j = 0; j < av.size(); ++j) {
          glm::vec3 q;
          q[a] = sign > 0 ? h[a] : -h[a];
          q[u] = au[i];
          q[v] = av[j];
          // The nearest point of the inner box; the surface lies r away from it. For the corner
          // (1, 1, 1) with inner 0.75 and r 0.25, each coordinate ends at about 0.75 + 0.144 =
          // 0.894.
          const glm::vec3 core = glm::clamp(q, -inner, inner);
          glm::vec3 d = q - core;
          float len = glm::length(d);
          glm::vec3 nn = len > 0.0f ? d / len : glm::vec3(0.0f);
          if (len <= 0.0f) nn[a] = static_cast<float>(sign);
          b.Vertex(core + nn * r, nn,
                   {static_cast<float>(i) / (au.size() - 1), static_cast<float>(j) / (av.size() - 1)});
        }
      // Vertices were added with j running fastest, so a step in i skips a whole row.
      const uint32_t stride = static_cast<uint32_t>(av.size());
      for (uint32_t i = 0; i + 1 < au.size(); ++i)
        for (uint32_t j = 0; j + 1 < stride; ++j) {
          uint32_t p00 = base + i * stride + j, p10 = p00 + stride, p01 = p00 + 1, p11 = p10 + 1;
          b.Tri(p00, p10, p01);
          b.Tri(p01, p10, p11);
        }
    }
  }
  return b.Build("RoundedBox");
}

// Two profile points describe only the side; LatheImpl closes both ends because neither radius is
// zero.
Mesh MeshShapes::Cylinder(float radius, float height, int segments) {
  Mesh m = LatheImpl({{radius, -height * 0.5f}, {radius, height * 0.5f}}, nullptr, segments, "Cylinder");
  return m;
}

// A radius of exactly 0 at either end makes a tip there, without a cap. Both rings get the slope's
// normal: radii 1 and 0 over height 1 give (1, 1) / sqrt(2).
Mesh MeshShapes::Cone(float bottomRadius, float topRadius, float height, int segments) {
  return LatheImpl({{bottomRadius, -height * 0.5f}, {topRadius, height * 0.5f}}, nullptr, segments, "Cone");
}

Mesh MeshShapes::Capsule(float radius, float height, int segments, int capRings) {
  const int cr = std::max(capRings, 2);
  // `height` includes both round ends: height 2 and radius 0.5 leave a straight part from -0.5 to
  // 0.5. Anything shorter than two radii becomes a sphere.
  const float half = std::max(height * 0.5f - radius, 0.0f);
  std::vector<glm::vec2> profile, normals;
  for (int k = 0; k <= cr; ++k) {  // lower hemisphere, pole to equator
    double th = glm::half_pi<double>() * k / cr;
    float s = k == 0 ? 0.0f : static_cast<float>(std::sin(th));
    float c = k == cr ? 0.0f : static_cast<float>(-std::cos(th));
    profile.emplace_back(radius * s, radius * c - half);
    normals.emplace_back(s, c);
  }
  // With a straight part the equator appears twice, at its lower and upper end, and the band
  // between them is the cylinder. Without one the second equator would only repeat the first and
  // is skipped.
  for (int k = half > 0.0f ? 0 : 1; k <= cr; ++k) {  // upper hemisphere, equator to pole
    double th = glm::half_pi<double>() + glm::half_pi<double>() * k / cr;
    float s = k == cr ? 0.0f : static_cast<float>(std::sin(th));
    float c = k == 0 ? 0.0f : static_cast<float>(-std::cos(th));
    profile.emplace_back(radius * s, radius * c + half);
    normals.emplace_back(s, c);
  }
  return LatheImpl(profile, &normals, segments, "Capsule");
}

// Points are (radius, y), listed from bottom to top so that faces point outwards. An end off the
// axis is closed by a flat cap.
Mesh MeshShapes::Lathe(const std::vector<glm::vec2>& profile, int segments) {
  return LatheImpl(profile, nullptr, segments, "Lathe");
}

Mesh MeshShapes::Torus(float majorRadius, float minorRadius, int segments, int sides) {
  const int ns = std::max(segments, 3), nt = std::max(sides, 3);
  Circle around(ns), tube(nt);
  Builder b;
  for (int j = 0; j <= ns; ++j) {
    const glm::vec3 dir(around.c[j], 0.0f, around.s[j]);
    for (int k = 0; k <= nt; ++k) {
      // Unit direction from the tube's centre line to the surface; it serves as both offset and
      // normal.
      const glm::vec3 n = dir * tube.c[k] + glm::vec3(0, tube.s[k], 0);
      b.Vertex(dir * majorRadius + n * minorRadius, n, {static_cast<float>(j) / ns, static_cast<float>(k) / nt});
    }
  }
  // Each ring has nt + 1 vertices: with 3 sides, ring 1 starts at index 4 and its vertex 2 is
  // index 6.
  const uint32_t stride = static_cast<uint32_t>(nt + 1);
  for (uint32_t j = 0; j < static_cast<uint32_t>(ns); ++j)
    for (uint32_t k = 0; k < static_cast<uint32_t>(nt); ++k) {
      uint32_t a = j * stride + k, up = a + 1, next = a + stride, nextUp = next + 1;
      b.Tri(a, up, next);
      b.Tri(next, up, nextUp);
    }
  return b.Build("Torus");
}

Mesh MeshShapes::Tube(const std::vector<glm::vec3>& path, const std::vector<float>& radii, int sides) {
  Builder b;
  // Surplus entries in the longer array are ignored.
  const int count = static_cast<int>(std::min(path.size(), radii.size()));
  if (count < 2) return b.Build("Tube");
  const int n = std::max(sides, 3);
  Circle circle(n);

  std::vector<glm::vec3> t(count), nrm(count), bin(count);
  for (int k = 0; k < count; ++k) {
    // Inner points take the direction between their two neighbours, the ends that of their only
    // segment. Those two points must differ, since a zero vector cannot be normalised.
    glm::vec3 d = path[std::min(k + 1, count - 1)] - path[std::max(k - 1, 0)];
    t[k] = glm::normalize(d);
  }
  glm::vec3 helper = std::abs(t[0].y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  // The part of the helper at right angles to the path; the frames of all later points derive from
  // this one.
  nrm[0] = glm::normalize(glm::cross(glm::cross(t[0], helper), t[0]));
  for (int k = 1; k < count; ++k) {
    // Carry the previous frame over: the section does not twist along the path.
    glm::vec3 p = nrm[k - 1] - glm::dot(nrm[k - 1], t[k]) * t[k];
    nrm[k] = glm::length(p) > 1e-6f ? glm::normalize(p) : nrm[k - 1];
  }
  // This order makes nrm x bin point along the path, so ring angles run counter-clockwise about
  // it.
  for (int k = 0; k < count; ++k) bin[k] = glm::cross(t[k], nrm[k]);

  std::vector<float> arc(count, 0.0f);
  // Texture v follows the length travelled, so unevenly spaced points do not stretch it.
  for (int k = 1; k < count; ++k) arc[k] = arc[k - 1] + glm::distance(path[k], path[k - 1]);
  const float total = std::max(arc.back(), 1e-6f);

  std::vector<uint32_t> ring(count);
  for (int k = 0; k < count; ++k) {
    // The radius slope tilts the normal along the path.
    const int k0 = std::max(k - 1, 0), k1 = std::min(k + 1, count - 1);
    const float ds = std::max(arc[k1] - arc[k0], 1e-6f);
    // Radius 1 shrinking to 0 over length 1 gives slope -1, and the normal then leans forward by
    // 45 degrees.
    const float slope = (radii[k1] - radii[k0]) / ds;
    ring[k] = static_cast<uint32_t>(b.pos.size());
    for (int j = 0; j <= n; ++j) {
      const glm::vec3 dir = nrm[k] * circle.c[j] + bin[k] * circle.s[j];
      const glm::vec3 nn = glm::normalize(dir - slope * t[k]);
      b.Vertex(path[k] + dir * radii[k], nn, {static_cast<float>(j) / n, arc[k] / total});
    }
  }
  for (int k = 0; k + 1 < count; ++k) {
    // As in LatheImpl, a radius of exactly 0 closes the tube to a point and the flat triangle is
    // left out.
    const bool startPole = radii[k] == 0.0f, endPole = radii[k + 1] == 0.0f;
    if (startPole && endPole) continue;
    for (int j = 0; j < n; ++j) {
      uint32_t a = ring[k] + j, a1 = a + 1, c = ring[k + 1] + j, c1 = c + 1;
      // Goes round first and then along, the reverse of LatheImpl, because here the angle turns
      // the other way about the direction of travel.
      if (!startPole) b.Tri(a, a1, c);
      if (!endPole) b.Tri(a1, c1, c);
    }
  }
  for (int end = 0; end < 2; ++end) {
    const int k = end == 0 ? 0 : count - 1;
    if (radii[k] == 0.0f) continue;
    const glm::vec3 nn = end == 0 ? -t[k] : t[k];
    uint32_t c = b.Vertex(path[k], nn, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.pos.size());
    for (int j = 0; j <= n; ++j)
      b.Vertex(b.pos[ring[k] + j], nn, {0.5f + 0.5f * circle.c[j], 0.5f + 0.5f * circle.s[j]});
    for (int j = 0; j < n; ++j) {
      if (end == 0) b.Tri(c, first + j + 1, first + j);
      else b.Tri(c, first + j, first + j + 1);
    }
  }
  return b.Build("Tube");
}

Mesh MeshShapes::Extrude(const std::vector<glm::vec2>& outline, float depth) {
  Builder b;
  if (outline.size() < 3) return b.Build("Extrude");
  std::vector<glm::dvec2> pts(outline.begin(), outline.end());
  std::vector<glm::vec2> ccw = outline;
  // Both arrays are reversed together: the triangulator numbers points by `pts`, and those numbers
  // are later used for `ccw`.
  if (PolygonTriangulator::SignedArea2(pts, 0, static_cast<uint32_t>(pts.size())) < 0) {
    std::reverse(ccw.begin(), ccw.end());
    std::reverse(pts.begin(), pts.end());
  }
  const float z = depth * 0.5f;
  const size_t count = ccw.size();
  for (size_t i = 0; i < count; ++i) {
    // The modulo joins the last point back to the first, so the outline must not repeat its start.
    const glm::vec2 p = ccw[i], q = ccw[(i + 1) % count];
    b.Quad({p, -z}, {q, -z}, {q, z}, {p, z});
  }
  std::vector<uint32_t> tri;
  PolygonTriangulator::Triangulate(pts, {static_cast<uint32_t>(count)}, tri);
  glm::vec2 lo = ccw[0], hi = ccw[0];
  for (const auto& p : ccw) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const glm::vec2 span = glm::max(hi - lo, glm::vec2(1e-6f));
  // Both ends use the same triangles; the one at -z swaps two corners to face the other way.
  for (int side = 0; side < 2; ++side) {
    const float zz = side == 0 ? z : -z;
    const glm::vec3 nn(0, 0, side == 0 ? 1.0f : -1.0f);
    const uint32_t base = static_cast<uint32_t>(b.pos.size());
    for (const auto& p : ccw) b.Vertex({p, zz}, nn, (p - lo) / span);
    for (size_t k = 0; k + 2 < tri.size(); k += 3) {
      if (side == 0) b.Tri(base + tri[k], base + tri[k + 1], base + tri[k + 2]);
      else b.Tri(base + tri[k], base + tri[k + 2], base + tri[k + 1]);
    }
  }
  return b.Build("Extrude");
}

// Adds a transformed copy of src. src is read again after dst has begun to change, so pass two
// different meshes; firstSubMesh must not be negative, and the upper 3x3 part of m must be
// invertible.
void MeshShapes::Append(Mesh& dst, const Mesh& src, const glm::mat4& m, int firstSubMesh) {
  const uint32_t base = static_cast<uint32_t>(dst.vertexCount());
  const size_t total = base + src.vertices().size();
  // The inverse transpose keeps normals at right angles to the surface under uneven scaling.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
  // A negative determinant means m mirrors, which would turn every face inside out unless the
  // winding is swapped below.
  const bool flip = glm::determinant(glm::mat3(m)) < 0.0f;

  std::vector<glm::vec3> pos = dst.vertices();
  pos.reserve(total);
  for (const auto& p : src.vertices()) pos.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));

  // An attribute only one side has is filled with a neutral default on the other.
  if (dst.hasNormals() || src.hasNormals()) {
    std::vector<glm::vec3> n = dst.normals();
    // Fills only if dst had no normals: with 100 vertices in dst and 50 in src, 100 defaults come
    // before the 50 transformed ones.
    n.resize(base, glm::vec3(0, 1, 0));
    for (size_t i = 0; i < src.vertices().size(); ++i)
      n.push_back(src.hasNormals() ? glm::normalize(nm * src.normals()[i]) : glm::vec3(0, 1, 0));
    dst.SetNormals(std::move(n));
  }
  if (dst.hasUV() || src.hasUV()) {
    std::vector<glm::vec2> t = dst.uv();
    t.resize(base, glm::vec2(0.0f));
    for (size_t i = 0; i < src.vertices().size(); ++i) t.push_back(src.hasUV() ? src.uv()[i] : glm::vec2(0.0f));
    dst.SetUV(std::move(t));
  }
  if (dst.hasColors() || src.hasColors()) {
    std::vector<glm::vec4> c = dst.colors();
    c.resize(base, glm::vec4(1.0f));
    for (size_t i = 0; i < src.vertices().size(); ++i) c.push_back(src.hasColors() ? src.colors()[i] : glm::vec4(1.0f));
    dst.SetColors(std::move(c));
  }
  // From the first attribute set until here the array sizes in dst disagree, so it is not fit for
  // use in between.
  dst.SetVertices(std::move(pos));
  for (int s = 0; s < src.subMeshCount(); ++s) {
    const int target = firstSubMesh + s;
    // Existing triangles are kept and added to: with two sub-meshes in dst, firstSubMesh 0 merges
    // into them and 2 appends new ones.
    std::vector<uint32_t> tri = target < dst.subMeshCount() ? dst.GetTriangles(target) : std::vector<uint32_t>{};
    const auto& st = src.GetTriangles(s);
    for (size_t k = 0; k + 2 < st.size(); k += 3) {
      tri.push_back(base + st[k]);
      // With base 100, triangle 0, 1, 2 becomes 100, 101, 102, or 100, 102, 101 when mirrored.
      tri.push_back(base + (flip ? st[k + 2] : st[k + 1]));
      tri.push_back(base + (flip ? st[k + 1] : st[k + 2]));
    }
    dst.SetTriangles(std::move(tri), target);
  }
}

// Replaces earlier colours, with one entry per vertex as Validate requires; paint again if the
// vertex count changes later.
void MeshShapes::Paint(Mesh& mesh, const glm::vec4& color) {
  mesh.SetColors(std::vector<glm::vec4>(mesh.vertices().size(), color));
}

}  // namespace engine
