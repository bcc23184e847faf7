/*
 * Feeds sets of closed loops to PolygonTriangulator and proves the result by bookkeeping instead
 * of comparing it with a fixed list of triangles. Loops packs the outlines and holes into the flat
 * form that Triangulate takes, and Evaluate then measures the area and matches up the triangle
 * edges. Any correct triangulation passes, whichever diagonals it picks. Outlines are given
 * counter-clockwise and holes clockwise, and the edge check depends on that.
 */
#include "engine/mesh/polygon_triangulator.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <map>

namespace engine {
namespace {

struct Loops {
  std::vector<glm::dvec2> points;
  // Each entry is one past the loop's last point, and the next loop starts there. Two squares give
  // {4, 8}.
  std::vector<uint32_t> ends;
  Loops& Add(std::vector<glm::dvec2> loop) {
    points.insert(points.end(), loop.begin(), loop.end());
    ends.push_back(static_cast<uint32_t>(points.size()));
    return *this;
  }
};

// The points form a regular n-gon inside the circle, so its area is n / 2 * r * r * sin(2 pi / n),
// not pi * r * r. The expected areas below use this.
std::vector<glm::dvec2> Circle(glm::dvec2 c, double r, int n, bool ccw) {
  std::vector<glm::dvec2> pts;
  for (int k = 0; k < n; ++k) {
    double a = glm::two_pi<double>() * k / n * (ccw ? 1 : -1);
    pts.push_back(c + r * glm::dvec2(std::cos(a), std::sin(a)));
  }
  return pts;
}

std::vector<glm::dvec2> Square(glm::dvec2 lo, glm::dvec2 hi, bool ccw) {
  std::vector<glm::dvec2> s = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
  if (!ccw) std::reverse(s.begin(), s.end());
  return s;
}

// Sum of signed triangle areas, and whether the triangles close exactly against the loops:
// each loop edge used once in its own direction, every other edge once each way.
struct Check {
  double area = 0;
  int badEdges = 0;
  int flipped = 0;
};

Check Evaluate(const Loops& l, const std::vector<uint32_t>& tri) {
  Check c;
  // Counts each directed edge. Neighbouring triangles with the same winding cross their common
  // edge in opposite directions, so the two uses land under different keys.
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (size_t i = 0; i + 2 < tri.size(); i += 3) {
    const glm::dvec2 a = l.points[tri[i]], b = l.points[tri[i + 1]], d = l.points[tri[i + 2]];
    const double t = ((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x)) * 0.5;
    c.area += t;
    // The margin lets through triangles of zero area, which collinear points can produce, with a
    // little rounding error.
    if (t < -1e-12) ++c.flipped;
    for (int e = 0; e < 3; ++e) ++edges[{tri[i + e], tri[i + (e + 1) % 3]}];
  }
  // Loop edges, oriented as the triangulator treats them (outlines counter-clockwise).
  uint32_t begin = 0;
  for (uint32_t end : l.ends) {
    const bool outline = PolygonTriangulator::SignedArea2(l.points, begin, end) > 0;
    for (uint32_t k = begin; k < end; ++k) {
      uint32_t a = k, b = k + 1 == end ? begin : k + 1;
      // Both branches end up looking up the edge from k to the next point, as stored. One use by a
      // triangle brings the count to 0; a missing edge goes to -1 and an extra use leaves 1.
      if (!outline) std::swap(a, b);
      // Reversed holes are walked clockwise by the outline's triangles.
      if (--edges[{outline ? a : b, outline ? b : a}] != 0) ++c.badEdges;
    }
    begin = end;
  }
  // Boundary edges are at 0 by now. What remains is interior, and it needs an equal count in the
  // opposite direction.
  for (const auto& [e, n] : edges) {
    if (n == 0) continue;
    auto rev = edges.find({e.second, e.first});
    if (rev == edges.end() || rev->second != n) ++c.badEdges;
  }
  return c;
}

TEST(PolygonTriangulatorTest, FillsConcaveOutlinesHolesAndIslandsExactly) {
  struct Case {
    const char* name;
    Loops loops;
    double area;
  };
  std::vector<glm::dvec2> comb;  // a comb: deep concave notches
  // Each pass adds a gap and a tooth, both 1 wide. Six teeth 3 deep under a 12 by 1 back give 18 +
  // 12 = 30.
  for (int k = 0; k < 6; ++k) {
    comb.push_back({k * 2.0, 0});
    comb.push_back({k * 2.0 + 1, 0});
    comb.push_back({k * 2.0 + 1, -3});
    comb.push_back({k * 2.0 + 2, -3});
  }
  comb.push_back({12, 1});
  comb.push_back({0, 1});
  Case cases[] = {
      {"comb", Loops().Add(comb), 12 * 1 + 6 * 3},
      {"square with a hole", Loops().Add(Square({0, 0}, {4, 4}, true)).Add(Square({1, 1}, {3, 3}, false)), 12},
      {"two holes side by side",
       Loops().Add(Square({0, 0}, {6, 3}, true)).Add(Square({1, 1}, {2, 2}, false)).Add(Square({4, 1}, {5, 2}, false)), 16},
      {"island inside a hole",
       Loops().Add(Square({0, 0}, {10, 10}, true)).Add(Square({2, 2}, {8, 8}, false)).Add(Square({4, 4}, {6, 6}, true)),
       100 - 36 + 4},
      {"two separate discs", Loops().Add(Circle({0, 0}, 1, 48, true)).Add(Circle({3, 0}, 1, 48, true)),
       2 * 24 * std::sin(glm::two_pi<double>() / 48)},
      {"annulus", Loops().Add(Circle({0, 0}, 2, 64, true)).Add(Circle({0.1, 0}, 1, 40, false)),
       32 * 4 * std::sin(glm::two_pi<double>() / 64) - 20 * std::sin(glm::two_pi<double>() / 40)},
      // Straight runs of points, as cuts through flat faces make, must stay in the boundary.
      {"collinear points on the edges",
       Loops().Add({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> tri;
    EXPECT_TRUE(PolygonTriangulator::Triangulate(c.loops.points, c.loops.ends, tri));
    const Check check = Evaluate(c.loops, tri);
    EXPECT_NEAR(check.area, c.area, 1e-9 * c.area);
    EXPECT_EQ(check.flipped, 0);
    EXPECT_EQ(check.badEdges, 0);
  }
}

TEST(PolygonTriangulatorTest, DegenerateLoopsAreSkippedWithoutFailing) {
  Loops l;
  l.Add({{0, 0}, {1, 1}});                  // too short
  l.Add({{0, 0}, {1, 0}, {2, 0}});          // no area
  l.Add(Square({0, 0}, {1, 1}, true));
  l.Add(Square({5, 5}, {6, 6}, false));     // a hole in nothing
  std::vector<uint32_t> tri;
  PolygonTriangulator::Triangulate(l.points, l.ends, tri);
  // Only the unit square yields triangles: two of them, so six indices. The indices still count
  // the skipped loops' points, so the square's corners are 5 to 8.
  EXPECT_EQ(tri.size(), 6u);
  EXPECT_NEAR(Evaluate(l, tri).area, 1.0, 1e-12);
}

}  // namespace
}  // namespace engine
