/*
 * Checks how rigid bodies move: the fixed step and its blending into drawn positions, forces and
 * explosions, resting contacts, and transforms moved by hand. Expected values are worked out from
 * a fixed step of 0.02 s, so many tests switch gravity off and leave a single cause of motion. Two
 * positions matter throughout: the body's own, at the last fixed step, and the transform's, which
 * interpolation can hold slightly behind it. Tests with several cases build a new Engine for each
 * one, create their objects after it and step that engine rather than the fixture's.
 */
#include "engine/physics/rigidbody.h"

#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/mesh_shapes.h"
#include "engine/mesh/mesh_slicer.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using testing::MakeBox;

class RigidbodyTest : public ::testing::Test {
 protected:
  Engine eng;
};

TEST_F(RigidbodyTest, FixedStepsRunAtFiftyHertzOfTheFrameClock) {
  GameObject* ball = testing::MakeSphere("ball", {0, 10, 0}, 0.5f);
  auto* body = ball->AddComponent<Rigidbody>();
  eng.StepFor(1.0, 1.0f / 60.0f);
  // Sixty frames of 1/60 s make one second, which holds 50 steps of 0.02 s: the step count must
  // not follow the frame rate.
  EXPECT_EQ(PhysicsWorld::Current().stepCount(), 50);
  // Each step adds g * dt to the speed, with nothing else acting on it.
  EXPECT_NEAR(body->velocity().y, -9.81f, 1e-3f);
  // Free fall covers 4.9 in one second, and adding it up in 50 steps gives about 4.8 or 5.0
  // depending on whether speed or position is updated first. The bounds allow both.
  EXPECT_LT(ball->transform()->position().y, 10.0f - 4.0f);
  EXPECT_GT(ball->transform()->position().y, 10.0f - 5.5f);
}

TEST_F(RigidbodyTest, InterpolationDrawsBetweenTheLastTwoSteps) {
  struct Case {
    RigidbodyInterpolation mode;
    const char* name;
  };
  for (const Case c : {Case{RigidbodyInterpolation::None, "none"}, Case{RigidbodyInterpolation::Interpolate, "interpolate"}}) {
    SCOPED_TRACE(c.name);
    Engine local;
    GameObject* go = MakeBox("mover", {0, 0, 0}, {1, 1, 1});
    auto* body = go->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetInterpolation(c.mode);
    // A velocity change ignores mass, so the speed is exactly 1 and the x position equals the time
    // travelled.
    body->AddForce({1, 0, 0}, ForceMode::VelocityChange);
    // 0.05 s per frame: the frame's time runs half a step past the last fixed step.
    for (int k = 0; k < 5; ++k) local.Step(0.05f);
    const TimeState& t = local.time();
    // Stops here on failure, since the blend expected below means nothing without this offset.
    ASSERT_NEAR(t.time - t.fixedTime, 0.01, 1e-6);
    // Five frames reach 0.25 s and twelve steps reach 0.24. Without interpolation the object is
    // drawn at 0.24; with it, one step behind the frame time at 0.23, halfway between the steps at
    // 0.22 and 0.24.
    const float expected = c.mode == RigidbodyInterpolation::None ? static_cast<float>(t.fixedTime)
                                                                   : static_cast<float>(t.time - t.fixedDeltaTime);
    EXPECT_NEAR(go->transform()->position().x, expected, 1e-4f);
    EXPECT_NEAR(body->position().x, static_cast<float>(t.fixedTime), 1e-4f) << "the body itself is at the last step";
  }
}

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float mass;
    float expected;  // speed after one fixed step of 0.02 s for a push of 10
  };
  // The mass is 2 so that modes which divide by it differ from those that don't: the speeds are
  // 0.1, 0.2, 5 and 10.
  const Case cases[] = {
      {ForceMode::Force, 2, 10.0f / 2 * 0.02f},
      {ForceMode::Acceleration, 2, 10.0f * 0.02f},
      {ForceMode::Impulse, 2, 10.0f / 2},
      {ForceMode::VelocityChange, 2, 10.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Engine local;
    GameObject* go = MakeBox("pushed", {0, 0, 0}, {1, 1, 1});
    auto* body = go->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetMass(c.mass);
    body->AddForce({10, 0, 0}, c.mode);
    // A frame of exactly one fixed step, so the push is applied once.
    local.Step(0.02f);
    EXPECT_NEAR(body->velocity().x, c.expected, 1e-4f);
    // A force lasts one step only.
    local.Step(0.02f);
    EXPECT_NEAR(body->velocity().x, c.expected, 1e-4f);
  }
}

TEST_F(RigidbodyTest, ExplosionFallsOffWithDistanceToTheBody) {
  struct Case {
    const char* name;
    glm::vec3 bodyAt;  // unit box; the blast is at the origin
    float radius;
    float expectedSpeed;  // after one step, mass 1, force 100
  };
  // Distance is measured to the nearest point of the box, not to its centre. At x = 5 the near
  // face is at 4.5, so 0.55 of the force is left: 100 * 0.55 * 0.02 = 1.1. In the first row the
  // box spans -0.3 to 0.7 and holds the blast, so the distance is 0.
  const Case cases[] = {
      {"inside the body: full force", {0.2f, 0, 0}, 10, 100 * 0.02f},
      {"closest point 4.5 away of 10", {5, 0, 0}, 10, 100 * (1 - 0.45f) * 0.02f},
      {"beyond the radius", {20, 0, 0}, 10, 0},
      {"radius 0: no fall-off", {20, 0, 0}, 0, 100 * 0.02f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine local;
    GameObject* go = MakeBox("crate", c.bodyAt, {1, 1, 1});
    auto* body = go->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->AddExplosionForce(100, {0, 0, 0}, c.radius);
    local.Step(0.02f);
    EXPECT_NEAR(glm::length(body->velocity()), c.expectedSpeed, 1e-3f);
    // A body that was not pushed has no direction to check.
    if (c.expectedSpeed > 0) {
      EXPECT_GT(body->velocity().x, 0.0f) << "pushed away from the blast";
    }
  }
}

// The game's cut: both pieces get a body, a convex mesh collider and an explosion at their
// own position, which is the whole object's centre; they must fly apart across the plane.
TEST_F(RigidbodyTest, ExplosionAtThePiecesOwnCentrePushesCutPiecesApart) {
  // The whole object gets no collider, so the pieces can't be held or thrown by it.
  GameObject* whole = GameObject::Create("melon");
  whole->transform()->SetPosition({0, 1, 5});
  whole->AddComponent<MeshFilter>()->SetSharedMesh(std::make_shared<Mesh>(MeshShapes::Sphere(0.5f)));
  whole->AddComponent<MeshRenderer>();
  const glm::vec3 n = glm::normalize(glm::vec3(1, 0.2f, 0));
  auto hull = MeshSlicer::Slice(whole, whole->transform()->position(), n, MakeMaterial("inside"));
  // Must stop the test on failure, because the next line uses the result.
  ASSERT_TRUE(hull);
  GameObject* pieces[2] = {hull->CreateUpperHull(whole, nullptr), hull->CreateLowerHull(whole, nullptr)};
  Rigidbody* bodies[2];
  for (int k = 0; k < 2; ++k) {
    pieces[k]->SetLayer(9);
    bodies[k] = pieces[k]->AddComponent<Rigidbody>();
    bodies[k]->SetInterpolation(RigidbodyInterpolation::Interpolate);
    bodies[k]->SetUseGravity(false);
    pieces[k]->AddComponent<MeshCollider>()->SetConvex(true);
    // The pieces keep the whole object's origin, which lies on the cut. The blast is thus at no
    // distance from either, and each is pushed from there towards its own centre of mass, to
    // opposite sides.
    bodies[k]->AddExplosionForce(140, pieces[k]->transform()->position(), 40);
  }
  // Each piece's mass sits on its own side of the plane.
  EXPECT_GT(glm::dot(bodies[0]->worldCenterOfMass() - whole->transform()->position(), n), 0.1f);
  EXPECT_LT(glm::dot(bodies[1]->worldCenterOfMass() - whole->transform()->position(), n), -0.1f);
  const float gap0 = glm::distance(bodies[0]->worldCenterOfMass(), bodies[1]->worldCenterOfMass());
  eng.StepFor(0.2);
  // At full force and a mass of 1 the speed is 140 * 0.02 = 2.8 for each piece. In 0.2 s that
  // opens the gap by about 1.1, twice what is asked for below.
  EXPECT_GT(glm::dot(bodies[0]->velocity(), n), 2.0f);
  EXPECT_LT(glm::dot(bodies[1]->velocity(), n), -2.0f);
  const float gap1 = glm::distance(bodies[0]->worldCenterOfMass(), bodies[1]->worldCenterOfMass());
  EXPECT_GT(gap1, gap0 + 0.5f);
  EXPECT_GT(glm::dot(pieces[0]->transform()->position() - pieces[1]->transform()->position(), n), 0.5f)
      << "the drawn objects move apart too";
}

TEST_F(RigidbodyTest, BodiesRestOnStaticCollidersUnlessTheirLayersIgnoreEachOther) {
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore ? "ignored" : "colliding");
    Engine local;
    MakeBox("ground", {0, -0.5f, 0}, {10, 1, 10}, 8);
    GameObject* crate = MakeBox("crate", {0, 2, 0}, {1, 1, 1}, 9);
    auto* log = crate->AddComponent<testing::ContactLog>();
    crate->AddComponent<Rigidbody>();
    // Set in both rows, so passing false is tested too and must leave the layers colliding.
    Physics::IgnoreLayerCollision(8, 9, ignore);
    local.StepFor(2.0);
    if (ignore) {
      EXPECT_LT(crate->transform()->position().y, -5.0f);
      EXPECT_EQ(log->collisionEnters, 0);
    } else {
      // The ground's top is at y 0, so a crate of half height 0.5 rests at 0.5. With the layers
      // ignored it falls nearly 20 in the two seconds.
      EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.06f);
      // At least one, because a small bounce may end the contact and start another.
      EXPECT_GE(log->collisionEnters, 1);
      EXPECT_GT(log->lastNormal.y, 0.9f) << "the contact normal points from the ground to the crate";
    }
  }
}

TEST_F(RigidbodyTest, MovingADynamicBodyByHandTeleportsItKeepingItsVelocity) {
  GameObject* go = MakeBox("thrown", {0, 0, 0}, {1, 1, 1});
  auto* body = go->AddComponent<Rigidbody>();
  body->SetUseGravity(false);
  body->SetVelocity({0, 0, 2});
  eng.StepFor(0.1);
  // Puts z back to 0 as well. The body had reached 0.2, so ending at 0.2 again shows that it went
  // on from the new place; otherwise it would be at 0.4.
  go->transform()->SetPosition({10, 0, 0});
  eng.StepFor(0.1);
  EXPECT_NEAR(go->transform()->position().x, 10.0f, 1e-4f);
  EXPECT_NEAR(body->velocity().z, 2.0f, 1e-4f);
  EXPECT_NEAR(go->transform()->position().z, 0.2f, 1e-3f) << "moves on from where it was put";
}

// Game code places pieces in Update; the drawn blend must not undo that.
TEST_F(RigidbodyTest, HandPlacedInterpolatedBodiesStayWhereTheyWerePut) {
  struct Placer : Behaviour<Placer> {
    bool place = false;
    void Update() override {
      if (!place) return;
      transform()->SetPosition({0, 50, 0});
      // Places once only. Setting the position each frame would hold the object at 50 and hide a
      // blend that pulls it back.
      place = false;
    }
  };
  GameObject* go = MakeBox("piece", {0, 0, 0}, {1, 1, 1});
  auto* body = go->AddComponent<Rigidbody>();
  body->SetInterpolation(RigidbodyInterpolation::Interpolate);
  body->SetUseGravity(false);
  body->SetVelocity({1, 0, 0});
  auto* placer = go->AddComponent<Placer>();
  // Lets some steps go by first, so there is an older pair of positions that the blend could
  // wrongly return to.
  eng.StepFor(0.2);
  placer->place = true;
  eng.Step();
  // Compared exactly: even a small share of the old height would show.
  EXPECT_EQ(go->transform()->position().y, 50.0f) << "the placement survives its own frame";
  eng.StepFor(0.2);
  EXPECT_NEAR(go->transform()->position().y, 50.0f, 1e-4f);
  EXPECT_GT(go->transform()->position().x, 0.05f) << "and the body moves on from there";
}

TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransform) {
  GameObject* go = MakeBox("lift", {0, 0, 0}, {1, 1, 1});
  auto* body = go->AddComponent<Rigidbody>();
  body->SetIsKinematic(true);
  // Without the kinematic flag this would send the box off at 100 units a second, so the exact
  // zero below leaves no doubt that forces are ignored.
  body->AddForce({0, 100, 0}, ForceMode::VelocityChange);
  eng.StepFor(0.1);
  EXPECT_EQ(go->transform()->position(), glm::vec3(0.0f)) << "no gravity, no forces";
  go->transform()->SetPosition({0, 3, 0});
  // One frame is enough for the collider to follow the hand-moved transform.
  eng.Step();
  EXPECT_EQ(Physics::OverlapBox({0, 3, 0}, glm::vec3(0.1f)).size(), 1u);
}

}  // namespace
}  // namespace engine
