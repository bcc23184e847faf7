/*
 * Builds meshes with MeshShapes and checks them by measurement: MeshAnalysis says whether a
 * surface is closed and how much it encloses, and bounds give the outer size. The shared
 * ClosedShapes list gets the general checks on closure, winding and normals, while hand-picked
 * sizes are compared with volume formulas. Later tests cover end points, tiny side counts and
 * joining parts with Append.
 */
#include "engine/mesh/mesh_shapes.h"

#include "engine/mesh/mesh_analysis.h"
#include "tests/engine/mesh/mesh_test_shapes.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

TEST(MeshShapesTest, EveryShapeIsClosedConsistentAndValid) {
  for (const auto& [name, mesh] : testing::ClosedShapes()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(mesh.Validate(), "");
    const ClosedReport r = MeshAnalysis::CheckClosed(mesh);
    EXPECT_TRUE(r.closed()) << "boundary " << r.boundaryEdges << " non-manifold " << r.nonManifoldEdges
                            << " flipped " << r.inconsistentEdges;
    // The volume is signed by the winding, so a closed mesh with all its triangles reversed would
    // pass the closure check and fail here.
    EXPECT_GT(MeshAnalysis::Volume(mesh), 0.0) << "wound inside out";
    ASSERT_TRUE(mesh.hasNormals());
    ASSERT_TRUE(mesh.hasUV());
  }
}

// Normals must point out of the solid: compare each vertex normal with the face normals
// around it, on shapes where the two agree away from hard edges.
TEST(MeshShapesTest, NormalsPointOutwards) {
  for (const auto& [name, mesh] : testing::ClosedShapes()) {
    SCOPED_TRACE(name);
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    const auto& t = mesh.GetTriangles(0);
    size_t against = 0, faces = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
      glm::vec3 f = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
      // The cross product is twice the triangle's area in length. A triangle with almost no area
      // has no reliable direction, so it is left out.
      if (glm::length(f) < 1e-9f) continue;
      ++faces;
      // Corners are counted, not faces, so one bad face can add up to three. A normal at a right
      // angle to the face still passes.
      for (int k = 0; k < 3; ++k)
        if (glm::dot(f, n[t[i + k]]) < 0.0f) ++against;
    }
    EXPECT_EQ(against, 0u) << "of " << faces << " faces";
  }
}

TEST(MeshShapesTest, VolumesMatchTheSolids) {
  const float pi = glm::pi<float>();
  struct Case {
    const char* name;
    Mesh mesh;
    double expected;
    double tolerance;  // relative; tessellated curves fall a little short of the true solid
  };
  const std::vector<glm::vec2> square = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  // Expected values come from the textbook formulas. The ingot is a frustum, h/3 * (A + B + sqrt(A
  // * B)), with A = 2 and B = 0.5: 3.5 / 3, about 1.167. The star is ten triangles of 0.5 * 1.0 *
  // 0.4 * sin(36 degrees), about 1.176 in all. The capsule's height of 4 includes both round ends,
  // which leaves a straight part of 2.
  Case cases[] = {
      {"box", MeshShapes::Box({1, 2, 3}), 6.0, 1e-6},
      {"ingot", MeshShapes::Ingot({2, 1}, {1, 0.5f}, 1), 1.0 / 3 * (2 + 0.5 + std::sqrt(2 * 0.5)), 1e-5},
      {"extruded square", MeshShapes::Extrude(square, 0.5f), 1.0, 1e-6},
      {"extruded star", MeshShapes::Extrude(testing::StarOutline(1.0f, 0.4f), 1.0f),
       10 * 0.5 * 1.0 * 0.4 * std::sin(pi / 5), 1e-5},
      {"sphere", MeshShapes::Sphere(1, 64, 48), 4.0 / 3 * pi, 5e-3},
      {"ellipsoid", MeshShapes::Ellipsoid({1, 2, 3}, 64, 48), 4.0 / 3 * pi * 6, 5e-3},
      {"cylinder", MeshShapes::Cylinder(1, 2, 96), 2 * pi, 2e-3},
      {"cone", MeshShapes::Cone(1, 0, 3, 96), pi, 2e-3},
      {"capsule", MeshShapes::Capsule(1, 4, 64, 24), pi * 2 + 4.0 / 3 * pi, 5e-3},
      {"torus", MeshShapes::Torus(2, 0.5f, 96, 48), 2 * pi * pi * 2 * 0.25, 5e-3},
      {"rounded box with full radius is a sphere", MeshShapes::RoundedBox({2, 2, 2}, 1, 16), 4.0 / 3 * pi, 2e-2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(MeshAnalysis::CheckClosed(c.mesh).closed());
    EXPECT_NEAR(MeshAnalysis::Volume(c.mesh), c.expected, c.expected * c.tolerance);
  }
}

TEST(MeshShapesTest, RoundedBoxKeepsItsOuterSize) {
  Mesh m = MeshShapes::RoundedBox({1.0f, 0.6f, 0.8f}, 0.2f, 4);
  EXPECT_NEAR(m.bounds().size().x, 1.0f, 1e-5f);
  EXPECT_NEAR(m.bounds().size().y, 0.6f, 1e-5f);
  EXPECT_NEAR(m.bounds().size().z, 0.8f, 1e-5f);
  // Rounding removes material from every edge and corner.
  EXPECT_LT(MeshAnalysis::Volume(m), 0.48);
  // The full box is 1.0 * 0.6 * 0.8 = 0.48. Perfectly round edges of radius 0.2 would leave about
  // 0.408, so 0.40 allows for the little that flat facets lose.
  EXPECT_GT(MeshAnalysis::Volume(m), 0.40);
}

TEST(MeshShapesTest, PointedEndsAndDegenerateCountsStayClosed) {
  std::vector<glm::vec3> path = {{0, 0, 0}, {0, 0.5f, 0.1f}, {0, 1, 0.4f}, {0, 1.4f, 0.9f}};
  Mesh horn = MeshShapes::Tube(path, {0.0f, 0.2f, 0.15f, 0.0f}, 2);  // sides clamp to 3
  EXPECT_TRUE(MeshAnalysis::CheckClosed(horn).closed());
  EXPECT_GT(MeshAnalysis::Volume(horn), 0.0);
  // The profile repeats a point and stops at radius 0.2, away from the axis. The result must still
  // be closed, so the repeat may not leave a crack and the open end needs a cap.
  Mesh lathe = MeshShapes::Lathe({{0, 0}, {0.5f, 0}, {0.5f, 0}, {0.5f, 1}, {0.2f, 1.2f}, {0.2f, 1.5f}}, 1);
  EXPECT_TRUE(MeshAnalysis::CheckClosed(lathe).closed());
  EXPECT_GT(MeshAnalysis::Volume(lathe), 0.0);
}

TEST(MeshShapesTest, AppendTransformsAndFlipsMirroredParts) {
  Mesh item = MeshShapes::Box({1, 1, 1});
  Mesh stem = MeshShapes::Cylinder(0.1f, 0.5f);
  MeshShapes::Append(item, stem, glm::translate(glm::mat4(1), {0, 2, 0}), 1);
  EXPECT_EQ(item.subMeshCount(), 2);
  EXPECT_EQ(item.Validate(), "");
  // The stem is 0.5 tall and centred on y = 2, so its top is at 2 + 0.25.
  EXPECT_NEAR(item.bounds().max().y, 2.25f, 1e-5f);

  Mesh mirrored;
  // A scale of -1 on one axis reverses the winding of each triangle. Append has to turn them back,
  // or the volume would come out as -6.
  MeshShapes::Append(mirrored, MeshShapes::Box({1, 2, 3}), glm::scale(glm::mat4(1), {-1, 1, 1}));
  EXPECT_NEAR(MeshAnalysis::Volume(mirrored), 6.0, 1e-5) << "a mirror must not turn the part inside out";
  EXPECT_TRUE(MeshAnalysis::CheckClosed(mirrored).closed());
}

}  // namespace
}  // namespace engine
