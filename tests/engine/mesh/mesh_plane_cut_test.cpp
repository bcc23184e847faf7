#include "engine/mesh/mesh_plane_cut.h"

#include "engine/mesh/mesh_analysis.h"
#include "tests/engine/mesh/mesh_test_shapes.h"

#include <gtest/gtest.h>

#include <random>

namespace engine {
namespace {

struct Plane {
  glm::vec3 point;
  glm::vec3 normal;
};

// Mean geometric normal of a sub-mesh, weighted by area.
glm::dvec3 MeanFaceNormal(const Mesh& m, int subMesh) {
  const auto& v = m.vertices();
  const auto& t = m.GetTriangles(subMesh);
  glm::dvec3 sum(0.0);
  for (size_t i = 0; i + 2 < t.size(); i += 3)
    sum += glm::cross(glm::dvec3(v[t[i + 1]] - v[t[i]]), glm::dvec3(v[t[i + 2]] - v[t[i]]));
  return sum;
}

// The checks every cut must pass: both pieces closed, volumes adding up to the whole, each on
// its own side, caps flat against the plane and facing out of their piece.
// `capsOnlyNew` is false when the cap sub-mesh already held faces before this cut.
void ExpectSoundCut(const Mesh& whole, const Plane& plane, const MeshCutPieces& cut, bool capsOnlyNew = true) {
  const double total = MeshAnalysis::Volume(whole);
  const double up = MeshAnalysis::Volume(cut.upper);
  const double lo = MeshAnalysis::Volume(cut.lower);
  EXPECT_GT(up, 0.0);
  EXPECT_GT(lo, 0.0);
  EXPECT_LE(std::abs(up + lo - total) / total, 1e-4) << "upper " << up << " lower " << lo << " whole " << total;

  for (const Mesh* piece : {&cut.upper, &cut.lower}) {
    SCOPED_TRACE(piece == &cut.upper ? "upper" : "lower");
    EXPECT_EQ(piece->Validate(), "");
    const ClosedReport r = MeshAnalysis::CheckClosed(*piece, 1e-6f);
    EXPECT_TRUE(r.closed()) << "edges " << r.edges << " boundary " << r.boundaryEdges << " non-manifold "
                            << r.nonManifoldEdges << " flipped " << r.inconsistentEdges;
    EXPECT_EQ(piece->subMeshCount(), cut.capSubMesh + 1 > whole.subMeshCount() ? whole.subMeshCount() + 1
                                                                               : whole.subMeshCount());
  }

  const glm::vec3 n = glm::normalize(plane.normal);
  const float slack = 1e-4f * glm::length(whole.bounds().size());
  for (const auto& p : cut.upper.vertices()) EXPECT_GE(glm::dot(p - plane.point, n), -slack);
  for (const auto& p : cut.lower.vertices()) EXPECT_LE(glm::dot(p - plane.point, n), slack);

  if (!capsOnlyNew) return;
  const glm::dvec3 upCap = MeanFaceNormal(cut.upper, cut.capSubMesh);
  const glm::dvec3 loCap = MeanFaceNormal(cut.lower, cut.capSubMesh);
  ASSERT_GT(glm::length(upCap), 0.0) << "upper piece has no cap";
  ASSERT_GT(glm::length(loCap), 0.0) << "lower piece has no cap";
  EXPECT_GT(glm::dot(glm::normalize(upCap), glm::dvec3(n)), -1.0 - 1e-6);
  EXPECT_LT(glm::dot(glm::normalize(upCap), glm::dvec3(n)), -0.9999) << "upper cap must face against the normal";
  EXPECT_GT(glm::dot(glm::normalize(loCap), glm::dvec3(n)), 0.9999) << "lower cap must face along the normal";
  // Every cap triangle, not only on average, faces the right way.
  const auto& v = cut.lower.vertices();
  const auto& t = cut.lower.GetTriangles(cut.capSubMesh);
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    glm::vec3 f = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    EXPECT_GE(glm::dot(f, n), -1e-7f);
  }
  // Both caps fill the same cross-section.
  EXPECT_NEAR(glm::length(upCap), glm::length(loCap), 1e-4 * glm::length(loCap));
}

TEST(MeshPlaneCutTest, PiecesOfEveryShapeAreClosedAndKeepTheVolume) {
  const Plane planes[] = {
      {{0, 0, 0}, {0, 1, 0}},
      {{0.05f, 0.02f, 0}, {1, 0, 0}},
      {{0, 0.07f, 0.03f}, {0.3f, 0.8f, -0.5f}},
      {{0.1f, -0.05f, 0.02f}, {-0.6f, 0.2f, 0.77f}},
  };
  for (const auto& [name, mesh] : testing::ClosedShapes()) {
    for (size_t k = 0; k < std::size(planes); ++k) {
      SCOPED_TRACE(name + " plane " + std::to_string(k));
      auto cut = MeshPlaneCut::Cut(mesh, planes[k].point, planes[k].normal);
      ASSERT_TRUE(cut.has_value());
      ExpectSoundCut(mesh, planes[k], *cut);
    }
  }
}

// Cross-sections with more than one loop or a concave outline, where a naive fan fails.
TEST(MeshPlaneCutTest, CapsFillConcaveAndMultiLoopSections) {
  const float pi = glm::pi<float>();
  struct Case {
    const char* name;
    Mesh mesh;
    Plane plane;
    double capArea;  // expected area of one cap; < 0 skips the check
    double tolerance;
  };
  const Mesh torus = MeshShapes::Torus(1.0f, 0.3f, 96, 48);
  Case cases[] = {
      // Through the hole: two separate discs.
      // The plane runs through vertex rings, so each disc is exactly the tube's 48-gon.
      {"torus through its hole", torus, {{0, 0, 0}, {1, 0, 0}}, 2 * 24 * 0.09 * std::sin(2 * pi / 48), 1e-5},
      // Across the ring: one annulus, a loop inside a loop, both 96-gons.
      {"torus across its ring", torus, {{0, 0, 0}, {0, 1, 0}}, 48 * std::sin(2 * pi / 96) * (1.69 - 0.49), 1e-5},
      {"torus off centre", torus, {{0, 0.1f, 0}, {0.2f, 1, 0}}, -1, 0},
      {"banana lengthwise", testing::Banana(), {{0, 0.3f, 0}, {0, 0, 1}}, -1, 0},
      {"star across its points", MeshShapes::Extrude(testing::StarOutline(), 0.3f), {{0, 0, 0}, {0, 0, 1}},
       10 * 0.5 * 0.4 * std::sin(pi / 5), 1e-5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cut = MeshPlaneCut::Cut(c.mesh, c.plane.point, c.plane.normal);
    ASSERT_TRUE(cut.has_value());
    ExpectSoundCut(c.mesh, c.plane, *cut);
    if (c.capArea > 0) {
      EXPECT_NEAR(MeshAnalysis::SubMeshArea(cut->lower, cut->capSubMesh), c.capArea, c.capArea * c.tolerance);
    }
  }
}

TEST(MeshPlaneCutTest, PlaneThatMissesOrOnlyTouchesGivesNothing) {
  const Mesh box = MeshShapes::Box({1, 1, 1});
  const Plane misses[] = {
      {{0, 2, 0}, {0, 1, 0}},        // far above
      {{0, -0.5f, 0}, {0, 1, 0}},    // along the bottom face: all of it above
      {{0.5f, 0.5f, 0}, {1, 1, 0}},  // touching one edge from outside
      {{0.5f, 0.5f, 0.5f}, {1, 1, 1}},
  };
  for (const auto& p : misses) EXPECT_FALSE(MeshPlaneCut::Cut(box, p.point, p.normal).has_value());
  EXPECT_FALSE(MeshPlaneCut::Cut(Mesh(), {0, 0, 0}, {0, 1, 0}).has_value());
  EXPECT_FALSE(MeshPlaneCut::Cut(box, {0, 0, 0}, {0, 0, 0}).has_value()) << "no direction, no plane";
  Mesh broken = box;
  std::vector<uint32_t> tri = broken.GetTriangles(0);
  tri[4] = 9999;
  broken.SetTriangles(tri, 0);
  EXPECT_FALSE(MeshPlaneCut::Cut(broken, {0, 0, 0}, {0, 1, 0}).has_value()) << "an index past the vertices";
}

// Planes through existing vertices and edges, and vertices a hair off the plane, must neither
// crack the pieces nor leave slivers.
TEST(MeshPlaneCutTest, VerticesOnOrNearThePlaneDoNotCrackThePieces) {
  const Mesh box = MeshShapes::Box({1, 1, 1});
  const Mesh sphere = MeshShapes::Sphere(1.0f, 16, 8);  // has a vertex ring at y = 0
  const Mesh cylinder = MeshShapes::Cylinder(0.5f, 1.0f, 12);
  struct Case {
    const char* name;
    const Mesh& mesh;
    Plane plane;
  };
  const Case cases[] = {
      {"box diagonal through two edges", box, {{0, 0, 0}, {1, -1, 0}}},
      {"box through four vertices' diagonal", box, {{0, 0, 0}, {1, 0, 1}}},
      {"box through a corner", box, {{0.5f, 0.5f, 0.5f}, {1, -1, 0.2f}}},
      {"sphere along its equator ring", sphere, {{0, 0, 0}, {0, 1, 0}}},
      {"sphere a hair above its equator", sphere, {{0, 1e-8f, 0}, {0, 1, 0}}},
      // Just past the on-plane tolerance: real slivers, each a hair thick, must still close.
      {"sphere just past the tolerance above its equator", sphere, {{0, 3e-6f, 0}, {0, 1, 0}}},
      {"sphere just past the tolerance below its equator", sphere, {{0, -3e-6f, 0}, {0, 1, 0}}},
      {"sphere through both poles", sphere, {{0, 0, 0}, {1, 0, 0}}},
      {"cylinder through its cap centres", cylinder, {{0, 0, 0}, {0, 0, 1}}},
      {"cylinder a hair off its axis", cylinder, {{3e-7f, 0, 0}, {1, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cut = MeshPlaneCut::Cut(c.mesh, c.plane.point, c.plane.normal);
    ASSERT_TRUE(cut.has_value());
    ExpectSoundCut(c.mesh, c.plane, *cut);
  }
}

TEST(MeshPlaneCutTest, CutEdgesInterpolateAttributes) {
  // Attributes that are linear in position make the expected value at any cut point exact.
  Mesh box = MeshShapes::Box({2, 2, 2});
  std::vector<glm::vec4> colors;
  std::vector<glm::vec2> uv;
  for (const auto& p : box.vertices()) {
    colors.emplace_back((p.y + 1) * 0.5f, 0, 0, 1);
    uv.emplace_back(p.x, p.z);
  }
  box.SetColors(colors);
  box.SetUV(uv);
  const glm::vec3 n = glm::normalize(glm::vec3(0.2f, 1, 0.1f));
  auto cut = MeshPlaneCut::Cut(box, {0, 0.5f, 0}, n);
  ASSERT_TRUE(cut.has_value());
  const Mesh& up = cut->upper;
  size_t onCut = 0;
  for (uint32_t i : up.GetTriangles(0)) {
    const glm::vec3 p = up.vertices()[i];
    if (std::abs(glm::dot(p - glm::vec3(0, 0.5f, 0), n)) > 1e-5f) continue;
    ++onCut;
    EXPECT_NEAR(up.colors()[i].r, (p.y + 1) * 0.5f, 1e-5f);
    EXPECT_NEAR(up.uv()[i].x, p.x, 1e-5f);
    EXPECT_NEAR(up.uv()[i].y, p.z, 1e-5f);
    EXPECT_NEAR(glm::length(up.normals()[i]), 1.0f, 1e-5f);
  }
  EXPECT_GE(onCut, 8u);
  // Cap vertices carry the cap's own normal and a neutral colour.
  for (uint32_t i : up.GetTriangles(cut->capSubMesh)) {
    EXPECT_NEAR(glm::dot(up.normals()[i], -n), 1.0f, 1e-6f);
    EXPECT_EQ(up.colors()[i], glm::vec4(1.0f));
  }
}

TEST(MeshPlaneCutTest, CutPiecesCanBeCutAgainIntoTheSameCapSubMesh) {
  const Mesh torus = MeshShapes::Torus(0.6f, 0.2f);
  auto first = MeshPlaneCut::Cut(torus, {0, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->capSubMesh, 1);
  auto second = MeshPlaneCut::Cut(first->upper, {0.3f, 0, 0}, {0, 1, 0.3f}, first->capSubMesh);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->capSubMesh, 1);
  EXPECT_EQ(second->upper.subMeshCount(), 2);
  ExpectSoundCut(first->upper, {{0.3f, 0, 0}, {0, 1, 0.3f}}, *second, false);
  const double capArea = MeshAnalysis::SubMeshArea(first->upper, 1);
  EXPECT_GT(MeshAnalysis::SubMeshArea(second->upper, 1) + MeshAnalysis::SubMeshArea(second->lower, 1), capArea * 1.01)
      << "the new caps join the old ones";
}

// Random planes through random shapes: the invariants must hold for any cut, not only the
// ones picked above.
TEST(MeshPlaneCutTest, RandomPlanesKeepEveryInvariant) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const auto shapes = testing::ClosedShapes();
  int cuts = 0;
  for (int k = 0; k < 200; ++k) {
    const auto& s = shapes[static_cast<size_t>(k) % shapes.size()];
    glm::vec3 n(u(rng), u(rng), u(rng));
    if (glm::length(n) < 0.1f) continue;
    const glm::vec3 p = s.mesh.bounds().center() + glm::vec3(u(rng), u(rng), u(rng)) * s.mesh.bounds().extents() * 0.6f;
    SCOPED_TRACE(s.name + " cut " + std::to_string(k));
    auto cut = MeshPlaneCut::Cut(s.mesh, p, n);
    if (!cut) continue;  // concave shapes may be missed by planes through their bounds
    ++cuts;
    ExpectSoundCut(s.mesh, {p, n}, *cut);
  }
  EXPECT_GT(cuts, 150);
}

// Open, self-intersecting and degenerate soups are not solids, but a cut must still give
// consistent meshes rather than crash or index out of range.
TEST(MeshPlaneCutTest, ArbitraryTriangleSoupsGiveValidMeshes) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int k = 0; k < 50; ++k) {
    Mesh soup;
    std::vector<glm::vec3> v;
    std::vector<uint32_t> t;
    const int count = 3 + k * 7;
    for (int i = 0; i < count; ++i) v.emplace_back(u(rng), k % 3 == 0 ? 0.0f : u(rng), u(rng));  // some flat
    for (int i = 0; i < count * 2; ++i) t.push_back(static_cast<uint32_t>(rng() % count));
    while (t.size() % 3) t.pop_back();
    soup.SetVertices(v);
    soup.SetTriangles(t, 0);
    auto cut = MeshPlaneCut::Cut(soup, {0, 0, 0}, {u(rng), u(rng) + 1.5f, u(rng)});
    if (!cut) continue;
    EXPECT_EQ(cut->upper.Validate(), "");
    EXPECT_EQ(cut->lower.Validate(), "");
  }
}

}  // namespace
}  // namespace engine
