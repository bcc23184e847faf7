/*
 * Checks Physics::OverlapBox against answers worked out beforehand: hand-placed boxes around an
 * octahedron, random boxes compared with a separating-axis sum done in the test, scaled and turned
 * primitives, layer and trigger filters, and a moving body. Most checks go through Finds, which
 * looks for one object among the results, so neighbours that also overlap don't disturb them.
 * Queries see colliders where they were last placed, not where a transform has just been moved to.
 * A test that moves something after a query must therefore sync or step before it asks again.
 */
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_shapes.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <random>

namespace engine {
namespace {

// Positive angles turn x towards y: 90 lays a box's local x along world y, and -45 points its
// local y along (0.707, 0.707).
glm::quat AboutZ(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }

class OverlapBoxTest : public ::testing::Test {
 protected:
  // An octahedron: its bounds' corners are far outside it, so a bounds test would lie.
  GameObject* MakeDiamond(const glm::vec3& pos, int layer) {
    // With 4 and 2 divisions only six points remain, at distance 1 on the axes. The exact test
    // below counts on that shape, so a finer sphere here would break its formula.
    auto mesh = std::make_shared<Mesh>(MeshShapes::Sphere(1.0f, 4, 2));
    GameObject* go = GameObject::Create("diamond");
    go->SetLayer(layer);
    go->transform()->SetPosition(pos);
    go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    // Convex makes the collider a solid hull, so a small box wholly inside it still counts as a
    // hit.
    go->AddComponent<MeshCollider>()->SetConvex(true);
    return go;
  }

  // Compares object pointers and stops at the first match, so neither the order of the results nor
  // other objects in the scene matter.
  bool Finds(const GameObject* target, const glm::vec3& center, const glm::vec3& half, const glm::quat& rot,
             uint32_t mask = Physics::kAllLayers) {
    for (Collider* c : Physics::OverlapBox(center, half, rot, mask))
      if (c->gameObject() == target) return true;
    return false;
  }

  Engine eng;
};

TEST_F(OverlapBoxTest, ConvexMeshesAreHitOnlyWhereTheHullReallyIs) {
  GameObject* diamond = MakeDiamond({0, 0, 0}, 8);
  // Half extents: the slab is 1 wide, 0.002 thick and 4 deep, so it runs right through the diamond
  // along z.
  const glm::vec3 thin(0.5f, 0.001f, 2.0f);  // a stroke-shaped slab, as the cut test uses
  struct Case {
    const char* name;
    glm::vec3 center;
    glm::vec3 half;
    float degrees;
    bool hit;
  };
  // The hull reaches 0.707 along (1, 1, 0). Turned by -45 the slab's thin side faces that way:
  // centred at 0.51 its near side is at 0.720 and misses, at 0.49 it is at 0.692 and hits. Turned
  // by 45 its 0.5 half width reaches in to 0.22. The boxes at the tip have their lower sides at y
  // 1.01 and 0.99, either side of the tip at 1.
  const Case cases[] = {
      {"through the middle", {0, 0, 0}, thin, 0, true},
      {"inside the bounds' corner, outside the hull", {0.8f, 0.8f, 0}, {0.05f, 0.05f, 0.05f}, 0, false},
      {"slab along the face, just off it", {0.5f + 0.01f, 0.5f + 0.01f, 0}, thin, -45, false},
      {"slab along the face, just into it", {0.5f - 0.01f, 0.5f - 0.01f, 0}, thin, -45, true},
      {"same place, turned across the face", {0.5f + 0.01f, 0.5f + 0.01f, 0}, thin, 45, true},
      {"near the tip, missing", {0, 1.05f, 0}, {0.2f, 0.04f, 0.2f}, 0, false},
      {"tip pokes into it", {0, 1.03f, 0}, {0.2f, 0.04f, 0.2f}, 0, true},
      {"whole mesh inside the box", {0, 0, 0}, glm::vec3(3.0f), 30, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Finds(diamond, c.center, c.half, AboutZ(c.degrees)), c.hit);
  }
}

// Against an exact answer: the octahedron |x| + |y| + |z| <= 1 and a turned box are apart
// exactly when some axis among the face normals and edge crosses separates them. Cases within
// a hair of touching are left out; everything else must agree.
TEST_F(OverlapBoxTest, RandomBoxesAgreeWithAnExactSeparatingAxisTest) {
  GameObject* diamond = MakeDiamond({0, 0, 0}, 0);
  // Eight faces lie in four opposite pairs, and a normal and its negative test the same axis, so x
  // can stay at +1.
  std::vector<glm::vec3> axes;
  for (float sy : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) axes.push_back(glm::normalize(glm::vec3(1, sy, sz)));
  // Twelve edges in six parallel pairs. Their lengths don't matter, because the cross products are
  // normalised below.
  const glm::vec3 edges[] = {{1, 1, 0}, {1, -1, 0}, {1, 0, 1}, {1, 0, -1}, {0, 1, 1}, {0, 1, -1}};
  // A fixed seed repeats the same boxes on each run of a given build, so the case number in a
  // failure message can be found again.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  int hits = 0, misses = 0;
  for (int k = 0; k < 3000; ++k) {
    const glm::vec3 c(u(rng) * 1.6f, u(rng) * 1.6f, u(rng) * 1.6f);
    // The added constants keep the box from going flat; the thinnest half extent, 0.001, matches
    // the slab in the test above.
    const glm::vec3 h(0.02f + 0.4f * std::abs(u(rng)), 0.001f + 0.3f * std::abs(u(rng)), 0.02f + 0.4f * std::abs(u(rng)));
    const glm::quat q = glm::normalize(glm::quat(u(rng), u(rng), u(rng), u(rng)) + glm::quat(0.01f, 0, 0, 0));
    // The columns of this matrix are the box's own axes in world space, which are also its face
    // normals.
    const glm::mat3 r = glm::mat3_cast(q);
    std::vector<glm::vec3> test = axes;
    for (int i = 0; i < 3; ++i) {
      test.push_back(r[i]);
      for (const auto& e : edges) {
        glm::vec3 x = glm::cross(r[i], e);
        // Parallel edges give a cross product near zero, which has no usable direction. The others
        // need unit length because the gap is compared as a distance.
        if (glm::length(x) > 1e-4f) test.push_back(glm::normalize(x));
      }
    }
    float gap = -1e9f;  // largest separation along any axis; positive means apart
    for (const auto& a : test) {
      // The farthest tip along a unit axis is its largest absolute component: 1 along x, 0.577
      // along a face normal.
      const float diamondReach = std::max({std::abs(a.x), std::abs(a.y), std::abs(a.z)});
      float boxReach = 0;
      for (int i = 0; i < 3; ++i) boxReach += h[i] * std::abs(glm::dot(r[i], a));
      // Both shapes are symmetric about their centres and the diamond sits at the origin, so the
      // distance between the projected centres less both reaches is the separation. Centred at x =
      // 1.5 with a reach of 0.2 along x, a box gives 1.5 - 1 - 0.2 = 0.3.
      gap = std::max(gap, std::abs(glm::dot(c, a)) - diamondReach - boxReach);
    }
    if (std::abs(gap) < 2e-3f) continue;
    // One positive axis is enough to prove them apart; a negative maximum means they overlap on
    // all the axes.
    const bool expected = gap < 0;
    (expected ? hits : misses)++;
    EXPECT_EQ(Finds(diamond, c, h, q), expected) << "case " << k << " gap " << gap;
  }
  // Guards the test itself: if the ranges above were changed so that nearly all boxes hit or
  // missed, agreement would prove little.
  EXPECT_GT(hits, 300);
  EXPECT_GT(misses, 300);
}

TEST_F(OverlapBoxTest, EveryShapeFollowsItsTransformAndScale) {
  GameObject* box = testing::MakeBox("box", {0, 0, 0}, {1, 1, 1});
  GameObject* ball = testing::MakeSphere("ball", {5, 0, 0}, 0.5f);
  GameObject* pill = GameObject::Create("pill");
  pill->transform()->SetPosition({10, 0, 0});
  auto* cap = pill->AddComponent<CapsuleCollider>();
  cap->SetRadius(0.25f);
  cap->SetHeight(2.0f);
  const glm::vec3 probe(0.05f);
  EXPECT_TRUE(Finds(pill, {10, 0.95f, 0}, probe, glm::quat(1, 0, 0, 0)));
  // The height of 2 includes the caps, so the upper cap's centre is at y 0.75. The probe's nearest
  // corner is 0.25 across and 0.1 up from it, 0.269 away and just outside the radius of 0.25.
  EXPECT_FALSE(Finds(pill, {10.3f, 0.9f, 0}, probe, glm::quat(1, 0, 0, 0))) << "beside the rounded end";

  // Scaled and turned after this frame's first query: seen once synced.
  box->transform()->SetLocalScale({3, 1, 1});
  box->transform()->SetRotation(AboutZ(90));
  EXPECT_FALSE(Finds(box, {0, 1.4f, 0}, probe, glm::quat(1, 0, 0, 0))) << "queries place colliders once a frame";
  Physics::SyncTransforms();
  // The unit box is stretched to 3 along its local x before the turn, so it now spans y from -1.5
  // to 1.5 but x only from -0.5 to 0.5.
  EXPECT_TRUE(Finds(box, {0, 1.4f, 0}, probe, glm::quat(1, 0, 0, 0))) << "long axis now along y";
  EXPECT_FALSE(Finds(box, {1.4f, 0, 0}, probe, glm::quat(1, 0, 0, 0)));
  eng.Step();
  ball->transform()->SetPosition({5, 3, 0});
  ball->transform()->SetLocalScale(glm::vec3(2.0f));
  eng.Step();
  // The top of the ball is at 3 + 1 = 4. With the unscaled radius it would end at 3.5, below the
  // probe.
  EXPECT_TRUE(Finds(ball, {5, 3.9f, 0}, probe, glm::quat(1, 0, 0, 0))) << "radius doubled with the scale";
  EXPECT_FALSE(Finds(ball, {5, 0, 0}, probe, glm::quat(1, 0, 0, 0))) << "left its old place";
}

TEST_F(OverlapBoxTest, LayerMaskAndTriggersFilterTheResults) {
  GameObject* whole = MakeDiamond({0, 0, 0}, 8);
  GameObject* piece = MakeDiamond({0, 0, 0.5f}, 9);
  GameObject* other = MakeDiamond({0, 0, -0.5f}, 0);
  const uint32_t obstacleAndFragment = (1u << 8) | (1u << 9);
  // The slab cuts through all three diamonds, so only the mask can bring the count down to two.
  const auto hits = Physics::OverlapBox({0, 0, 0}, {0.3f, 0.001f, 2}, glm::quat(1, 0, 0, 0), obstacleAndFragment);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_TRUE(Finds(whole, {0, 0, 0}, glm::vec3(0.1f), glm::quat(1, 0, 0, 0), 1u << 8));
  EXPECT_FALSE(Finds(piece, {0, 0, 0.5f}, glm::vec3(0.1f), glm::quat(1, 0, 0, 0), 1u << 8));
  EXPECT_FALSE(Finds(other, {0, 0, -0.5f}, glm::vec3(0.1f), glm::quat(1, 0, 0, 0), obstacleAndFragment));

  whole->GetComponent<Collider>()->SetIsTrigger(true);
  // Triggers are left out only on request: the same query without the last argument finds the
  // collider again below.
  EXPECT_EQ(Physics::OverlapBox({0, 0, 0}, glm::vec3(0.1f), glm::quat(1, 0, 0, 0), 1u << 8,
                                QueryTriggerInteraction::Ignore).size(), 0u);
  EXPECT_EQ(Physics::OverlapBox({0, 0, 0}, glm::vec3(0.1f), glm::quat(1, 0, 0, 0), 1u << 8).size(), 1u);
  whole->SetActive(false);
  EXPECT_EQ(Physics::OverlapBox({0, 0, 0}, glm::vec3(0.1f), glm::quat(1, 0, 0, 0), 1u << 8).size(), 0u);
}

TEST_F(OverlapBoxTest, MovingBodiesAreFoundAtTheirSimulatedPlace) {
  GameObject* crate = testing::MakeBox("crate", {0, 0, 0}, {1, 1, 1}, 9);
  auto* body = crate->AddComponent<Rigidbody>();
  body->SetUseGravity(false);
  body->SetVelocity({10, 0, 0});
  eng.StepFor(0.5);
  const float x = crate->transform()->position().x;
  // Ten units a second for half a second gives about 5. The loose bound only makes sure that the
  // crate has cleared the origin, where the last check expects nothing.
  EXPECT_GT(x, 4.0f);
  EXPECT_TRUE(Finds(crate, {x, 0, 0}, glm::vec3(0.1f), glm::quat(1, 0, 0, 0), 1u << 9));
  EXPECT_FALSE(Finds(crate, {0, 0, 0}, glm::vec3(0.1f), glm::quat(1, 0, 0, 0), 1u << 9));
}

}  // namespace
}  // namespace engine
