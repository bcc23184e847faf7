/*
 * Checks which trigger messages colliders receive as they enter, stay in and leave each other. The
 * fixture sets a thin trigger gate across the path of a small ball that has no body and is moved
 * by its transform alone, as the camera rig is. Contact logs on both sides record the messages,
 * and a second component on the gate counts only colliders with the right tag. Tests change tags
 * or layers before the ball sets off.
 */
#include "engine/core/object_ops.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using testing::ContactLog;

// A flyer trigger that reacts only to the camera rig's collider, tagged "Role".
struct RoleGate : Behaviour<RoleGate> {
  int spawned = 0;
  void OnTriggerEnter(Collider* other) override {
    if (other->CompareTag("Role")) ++spawned;
  }
};

class TriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gate = testing::MakeBox("gate", {0, 0, 10}, {4, 4, 0.5f});
    gate->GetComponent<BoxCollider>()->SetIsTrigger(true);
    gateLog = gate->AddComponent<ContactLog>();
    role = gate->AddComponent<RoleGate>();
    rig = testing::MakeSphere("rig", {0, 0, 0}, 0.3f);
    rig->SetTag("Role");
    rigLog = rig->AddComponent<ContactLog>();
  }

  // The rig travels along depth by its transform alone, as the camera does.
  void TravelTo(float z, float speed = 5.0f) {
    // Moves and steps in turn, so physics sees each position. At the default speed a frame covers
    // 0.083, far less than the gate's thickness of 0.5, so the ball can't skip it. It may stop up
    // to one such move past the target. The speed must be positive or the loop never ends.
    while (rig->transform()->position().z < z) {
      rig->transform()->Translate({0, 0, speed / 60.0f});
      eng.Step(1.0f / 60.0f);
    }
  }

  Engine eng;
  GameObject* gate = nullptr;
  GameObject* rig = nullptr;
  ContactLog* gateLog = nullptr;
  ContactLog* rigLog = nullptr;
  RoleGate* role = nullptr;
};

TEST_F(TriggerTest, ATaggedColliderPassingThroughEntersOnceAndExitsOnce) {
  TravelTo(9.4f);  // the ball's front is just short of the gate's face at 9.75
  EXPECT_TRUE(gateLog->enters.empty());
  TravelTo(10.0f);
  eng.StepFor(0.1);  // standing inside for a while
  ASSERT_EQ(gateLog->enters, std::vector<std::string>{"rig"});
  EXPECT_EQ(rigLog->enters, std::vector<std::string>{"gate"}) << "both sides hear of it";
  EXPECT_EQ(role->spawned, 1);
  EXPECT_GT(gateLog->stays, 3);
  EXPECT_TRUE(gateLog->exits.empty());
  // At z 11 the ball's back is at 10.7, clear of the gate's far face at 10.25.
  TravelTo(11.0f);
  eng.StepFor(0.1);
  EXPECT_EQ(gateLog->exits, std::vector<std::string>{"rig"});
  EXPECT_EQ(gateLog->enters.size(), 1u);
  EXPECT_EQ(role->spawned, 1);
  EXPECT_EQ(gateLog->collisionEnters, 0) << "a trigger is passed through, not collided with";
}

TEST_F(TriggerTest, UntaggedCollidersAreReportedButTheGateIgnoresThem) {
  rig->SetTag("Untagged");
  TravelTo(10.0f);
  eng.Step();
  EXPECT_EQ(gateLog->enters.size(), 1u);
  EXPECT_EQ(role->spawned, 0);
}

TEST_F(TriggerTest, ADestroyedColliderLeavesWithoutAnExit) {
  TravelTo(10.0f);
  eng.Step();
  ASSERT_EQ(gateLog->enters.size(), 1u);
  // Destroyed while still inside the gate; the frames after it would deliver an exit if one were
  // sent.
  Destroy(rig);
  eng.StepFor(0.1);
  EXPECT_TRUE(gateLog->exits.empty());
}

TEST_F(TriggerTest, FallingBodyEntersATriggerOnItsWay) {
  GameObject* zone = testing::MakeBox("zone", {0, -5, 0}, {3, 1, 3});
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* ball = testing::MakeSphere("ball", {0, 0, 0}, 0.2f);
  ball->AddComponent<Rigidbody>();
  // Even at 10 units a second a step moves the ball 0.2, so it can't cross the zone's height of 1
  // between two steps.
  eng.StepFor(1.5);
  EXPECT_EQ(zoneLog->enters, std::vector<std::string>{"ball"});
  EXPECT_EQ(zoneLog->exits, std::vector<std::string>{"ball"});
  EXPECT_LT(ball->transform()->position().y, -7.0f) << "it fell through the trigger";
}

TEST_F(TriggerTest, IgnoredLayersDoNotTrigger) {
  gate->SetLayer(3);
  rig->SetLayer(4);
  Physics::IgnoreLayerCollision(3, 4);
  TravelTo(10.0f);
  eng.Step();
  EXPECT_TRUE(gateLog->enters.empty());
}

}  // namespace
}  // namespace engine
