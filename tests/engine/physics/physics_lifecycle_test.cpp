/*
 * Changes colliders, bodies and meshes while the engine runs and checks that the physics world
 * keeps up. The first two tests make one change at a time and count what a small probe box finds
 * where the shape should now be and where it should no longer be. They rely on nothing else
 * standing at the probed spots. The last test makes hundreds of random changes and mainly has to
 * survive them.
 */
#include "engine/core/object_ops.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_shapes.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <random>

namespace engine {
namespace {

class PhysicsLifecycleTest : public ::testing::Test {
 protected:
  Engine eng;
};

TEST_F(PhysicsLifecycleTest, ShapeEditsAtRunTimeRebuildTheCollider) {
  GameObject* go = testing::MakeBox("crate", {0, 0, 0}, {1, 1, 1});
  auto* box = go->GetComponent<BoxCollider>();
  EXPECT_EQ(Physics::OverlapBox({0.9f, 0, 0}, glm::vec3(0.05f)).size(), 0u);
  // The box grows from 0.5 to 1 on each side, past the probe at 0.85 to 0.95. No step runs in
  // between, so the edit must show in the very next query.
  box->SetSize({2, 1, 1});
  EXPECT_EQ(Physics::OverlapBox({0.9f, 0, 0}, glm::vec3(0.05f)).size(), 1u);
  // The centre is an offset from the object, which itself stays at the origin: the box now covers
  // x from 4 to 6.
  box->SetCenter({5, 0, 0});
  EXPECT_EQ(Physics::OverlapBox({0.9f, 0, 0}, glm::vec3(0.05f)).size(), 0u);
  EXPECT_EQ(Physics::OverlapBox({5.9f, 0, 0}, glm::vec3(0.05f)).size(), 1u);

  GameObject* pill = GameObject::Create("pill");
  auto* capsule = pill->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.2f);
  capsule->SetHeight(2);
  // Direction 0 lays the capsule along x, where it reaches 1 to each side but only 0.2 up, so the
  // two probes after the step tell the axes apart.
  capsule->SetDirection(0);
  EXPECT_EQ(Physics::OverlapBox({0.9f, 0, -2}, glm::vec3(0.05f), glm::quat(1, 0, 0, 0), 1).size(), 0u);
  pill->transform()->SetPosition({0, 0, -2});
  eng.Step();
  EXPECT_EQ(Physics::OverlapBox({0.9f, 0, -2}, glm::vec3(0.05f)).size(), 1u) << "lies along x";
  EXPECT_EQ(Physics::OverlapBox({0, 0.9f, -2}, glm::vec3(0.05f)).size(), 0u);

  // A mesh edited in place is picked up through its version.
  auto mesh = std::make_shared<Mesh>(MeshShapes::Box({1, 1, 1}));
  GameObject* item = GameObject::Create("item");
  item->transform()->SetPosition({0, 10, 0});
  item->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
  item->AddComponent<MeshCollider>();
  EXPECT_EQ(Physics::OverlapBox({0, 11.4f, 0}, glm::vec3(0.05f)).size(), 0u);
  *mesh = MeshShapes::Box({3, 3, 3});
  // The shared pointer still leads to the same Mesh, so only the changed contents can tell the
  // collider to rebuild. It gets one frame to do so.
  eng.Step();
  EXPECT_EQ(Physics::OverlapBox({0, 11.4f, 0}, glm::vec3(0.05f)).size(), 1u);
}

TEST_F(PhysicsLifecycleTest, CollidersJoinAndLeaveBodiesAsComponentsComeAndGo) {
  GameObject* go = testing::MakeBox("crate", {0, 0, 0}, {1, 1, 1});
  auto* body = go->AddComponent<Rigidbody>();
  body->SetUseGravity(false);
  body->SetVelocity({1, 0, 0});
  eng.StepFor(0.5);
  EXPECT_NEAR(go->transform()->position().x, 0.5f, 1e-3f);
  // Without its body the collider stays where it is, and is still found there.
  body->SetEnabled(false);
  eng.StepFor(0.5);
  EXPECT_NEAR(go->transform()->position().x, 0.5f, 1e-3f);
  EXPECT_EQ(Physics::OverlapBox({0.5f, 0, 0}, glm::vec3(0.1f)).size(), 1u);
  body->SetEnabled(true);
  // The velocity is set again, so the test doesn't depend on whether it outlives the time spent
  // disabled.
  body->SetVelocity({1, 0, 0});
  eng.StepFor(0.5);
  EXPECT_NEAR(go->transform()->position().x, 1.0f, 1e-3f);
  // A second collider on a child moves with the body.
  GameObject* child = testing::MakeSphere("handle", {1, 1, 0}, 0.2f);
  child->transform()->SetParent(go->transform());
  const float before = go->transform()->position().x;
  eng.StepFor(0.5);
  EXPECT_NEAR(go->transform()->position().x, before + 0.5f, 1e-3f) << "rebuilt with the handle, still moving";
  // Read after the move, because the child's transform has to follow its parent. In half a second
  // it travels 0.5, farther than its radius of 0.2 plus the probe, so its old spot must be empty.
  const glm::vec3 handle = child->transform()->position();
  EXPECT_EQ(Physics::OverlapBox(handle, glm::vec3(0.05f)).size(), 1u);
  EXPECT_EQ(Physics::OverlapBox({1, 1, 0}, glm::vec3(0.05f)).size(), 0u) << "not left behind";
  // Only the crate's own collider goes. The body must live on with the handle as its one shape.
  Destroy(go->GetComponent<BoxCollider>());
  eng.StepFor(0.2);
  EXPECT_EQ(Physics::OverlapBox(go->transform()->position(), glm::vec3(0.05f)).size(), 0u);
  EXPECT_EQ(Physics::OverlapBox(child->transform()->position(), glm::vec3(0.05f)).size(), 1u);
}

// Random creation, destruction, enabling and stepping: run under the sanitizers, this is
// where a freed shape still held by a body would show.
TEST_F(PhysicsLifecycleTest, RandomChurnKeepsTheWorldConsistent) {
  std::mt19937 rng(7);
  auto mesh = std::make_shared<Mesh>(MeshShapes::Sphere(0.3f, 8, 6));
  // Entries stay in the list after Destroy. Get returns null for an object that is gone, which the
  // loops below check before using it.
  std::vector<Ref<GameObject>> objects;
  for (int round = 0; round < 400; ++round) {
    // Eight equally likely actions: 0 to 2 create, 3 to 6 are the cases below and 7 falls to the
    // default.
    const int action = static_cast<int>(rng() % 8);
    if (action <= 2 || objects.empty()) {
      GameObject* go = GameObject::Create("churn");
      go->transform()->SetPosition({static_cast<float>(rng() % 5), static_cast<float>(rng() % 3), 0});
      go->SetLayer(static_cast<int>(rng() % 3) + 8);
      // Half the objects have a body. The rest are bare colliders, about half of them triggers,
      // with a log so that contact messages have a receiver.
      if (rng() % 2) {
        go->AddComponent<Rigidbody>();
        go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        go->AddComponent<MeshCollider>();
      } else {
        go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        go->AddComponent<MeshCollider>()->SetIsTrigger(rng() % 2 == 0);
        go->AddComponent<testing::ContactLog>();
      }
      objects.emplace_back(go);
      // Skips the step and the query at the bottom, so several new objects can pile up before the
      // world sees a step.
      continue;
    }
    GameObject* go = objects[rng() % objects.size()].Get();
    if (!go) continue;
    switch (action) {
      case 3: Destroy(go); break;
      case 4:
        // Switches an existing body on or off; an object without one gets a body and a blast in
        // the same round, before any step has seen it.
        if (auto* b = go->GetComponent<Rigidbody>()) b->SetEnabled(!b->enabled());
        else go->AddComponent<Rigidbody>()->AddExplosionForce(50, go->transform()->position(), 5);
        break;
      case 5: go->SetActive(!go->activeSelf()); break;
      case 6:
        // Takes away the collider alone, which can leave a body without a shape.
        if (auto* c = go->GetComponent<MeshCollider>()) Destroy(c);
        break;
      default: go->transform()->SetLocalScale(glm::vec3(0.5f + (rng() % 4) * 0.5f)); break;
    }
    if (round % 3 == 0) eng.Step(0.02f);
    // The result is dropped: the query only has to run, often on changes that no step has seen
    // yet. Layer 10 stays outside the mask.
    if (round % 5 == 0) Physics::OverlapBox({2, 1, 0}, {3, 2, 1}, glm::quat(1, 0, 0, 0), (1u << 8) | (1u << 9));
  }
  eng.StepFor(0.5);
  for (auto& ref : objects) {
    GameObject* go = ref.Get();
    if (!go) continue;
    for (float c : {go->transform()->position().x, go->transform()->position().y}) EXPECT_TRUE(std::isfinite(c));
  }
}

}  // namespace
}  // namespace engine
