/*
 * Checks transform maths and hierarchy rules with small cases whose results can be worked out by
 * hand. Axes are x right, y up and z forward, and a yaw of +90 degrees turns z to x. Poses are set
 * in world or local terms and then read back through the parent chain, so the tests also cover
 * cached world values. Parenting, sibling order, path lookup and the change flag are checked on
 * small trees in the fixture's engine.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace {

using engine::GameObject;
using engine::Space;
using engine::Transform;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << "x";
  EXPECT_NEAR(actual.y, expected.y, tol) << "y";
  EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

// Same rotation, whatever the sign of the quaternion.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b) {
  // q and -q stand for the same rotation, so their dot product may be 1 or -1; both quaternions
  // must have unit length.
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f);
}

class TransformTest : public ::testing::Test {
 protected:
  engine::Engine eng;
  Transform* Make(const char* name, Transform* parent = nullptr) { return GameObject::Create(name, parent)->transform(); }
};

TEST_F(TransformTest, AxesAreUnityConventions) {
  Transform* t = Make("t");
  ExpectNear(t->forward(), {0, 0, 1});
  ExpectNear(t->right(), {1, 0, 0});
  t->SetEulerAngles({0, 90, 0});  // yaw right: forward turns to +x
  ExpectNear(t->forward(), {1, 0, 0});
  ExpectNear(t->right(), {0, 0, -1});
  t->SetEulerAngles({90, 0, 0});  // pitch down: forward turns to -y
  ExpectNear(t->forward(), {0, -1, 0});
}

TEST_F(TransformTest, EulerAnglesRoundTrip) {
  // Besides the rotation, the angles themselves must come back, so they lie from 0 up to 360: 350
  // must not return as -10. Pitch stays off 90 degrees, where the angles are no longer unique.
  const glm::vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {45, 270, 0}, {350, 10, 180}, {0, 0, 359}, {80, 135, 5}};
  for (const glm::vec3& e : cases) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
    const glm::vec3 back = Transform::QuatToEuler(Transform::EulerToQuat(e));
    ExpectSameRotation(Transform::EulerToQuat(back), Transform::EulerToQuat(e));
    ExpectNear(back, e, 1e-2f);
  }
  // Straight up: yaw and roll merge, yet the rotation must survive.
  const glm::vec3 gimbal(90, 30, 20);
  // Only the rotations are compared, since at a pitch of 90 other yaw and roll values give the
  // same result.
  ExpectSameRotation(Transform::EulerToQuat(Transform::QuatToEuler(Transform::EulerToQuat(gimbal))),
                     Transform::EulerToQuat(gimbal));
}

TEST_F(TransformTest, ChildWorldPoseFollowsParent) {
  Transform* parent = Make("p");
  Transform* child = Make("c", parent);
  parent->SetPosition({1, 2, 3});
  parent->SetEulerAngles({0, 90, 0});
  parent->SetLocalScale({2, 2, 2});
  child->SetLocalPosition({0, 0, 1});
  ExpectNear(child->position(), {3, 2, 3});  // forward of the parent is +x, scaled by 2
  ExpectNear(child->lossyScale(), {2, 2, 2});
  ExpectNear(child->forward(), {1, 0, 0});
  // Moving the parent again moves the cached child.
  parent->SetPosition({0, 0, 0});
  ExpectNear(child->position(), {2, 0, 0});
  child->SetPosition({0, 0, -4});
  // The parent's local x points to world -z, so -4 in z is 4 along x, halved by the scale of 2.
  ExpectNear(child->localPosition(), {2, 0, 0});
}

TEST_F(TransformTest, SetParentKeepsWorldPoseOrLocalValues) {
  Transform* parent = Make("p");
  parent->SetPosition({10, 0, 0});
  parent->SetEulerAngles({0, 180, 0});
  parent->SetLocalScale({2, 1, 1});
  Transform* a = Make("a");
  a->SetPosition({12, 1, 0});
  a->SetParent(parent);  // world stays
  ExpectNear(a->position(), {12, 1, 0});
  // World offset (2, 1, 0) from the parent: turned by 180 degrees, x becomes -2, and the scale of
  // 2 makes it -1.
  ExpectNear(a->localPosition(), {-1, 1, 0});
  // For the world scale to stay 1, the local x scale has to become 0.5 under the parent's 2.
  ExpectNear(a->lossyScale(), {1, 1, 1});
  Transform* b = Make("b");
  b->SetLocalPosition({1, 0, 0});
  b->SetParent(parent, false);  // local stays
  ExpectNear(b->localPosition(), {1, 0, 0});
  // Local 1 x scale 2 = 2, turned to world -x: 10 - 2 = 8.
  ExpectNear(b->position(), {8, 0, 0});
  b->SetParent(nullptr);
  ExpectNear(b->position(), {8, 0, 0});
}

TEST_F(TransformTest, CycleIsRefused) {
  Transform* a = Make("a");
  Transform* b = Make("b", a);
  Transform* c = Make("c", b);
  engine::LogCapture log;
  // The new parent is a grandchild of the object itself, so this would close a loop; the refused
  // call must leave both parents as they were.
  a->SetParent(c);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(c->parent(), b);
  a->SetParent(a);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "descendant"));
}

TEST_F(TransformTest, PointAndDirectionConversionsAreInverse) {
  Transform* p = Make("p");
  Transform* t = Make("t", p);
  p->SetPosition({1, -2, 5});
  p->SetEulerAngles({30, 60, 10});
  t->SetLocalPosition({0.5f, 1, 2});
  t->SetLocalEulerAngles({0, 45, 0});
  t->SetLocalScale({2, 3, 0.5f});
  const glm::vec3 local(1, 2, 3);
  ExpectNear(t->InverseTransformPoint(t->TransformPoint(local)), local);
  ExpectNear(t->InverseTransformDirection(t->TransformDirection(local)), local);
  ExpectNear(t->InverseTransformVector(t->TransformVector(local)), local);
  ExpectNear(t->TransformPoint({0, 0, 0}), t->position());
  // Directions ignore scale; vectors do not.
  EXPECT_NEAR(glm::length(t->TransformDirection({0, 0, 1})), 1.0f, 1e-5f);
  // Local z scale is 0.5 and the parent isn't scaled, so the unit vector comes out half as long.
  ExpectNear(t->TransformVector({0, 0, 1}), t->forward() * 0.5f);
}

TEST_F(TransformTest, TranslateInSelfOrWorldSpace) {
  Transform* t = Make("t");
  t->SetEulerAngles({0, 90, 0});
  t->Translate({0, 0, 1}, Space::Self);
  ExpectNear(t->position(), {1, 0, 0});
  t->Translate({0, 0, 1}, Space::World);
  ExpectNear(t->position(), {1, 0, 1});
}

TEST_F(TransformTest, LookAtAndRotateAround) {
  Transform* t = Make("t");
  t->SetPosition({0, 0, 0});
  t->LookAt(glm::vec3(0, 0, -5));
  ExpectNear(t->forward(), {0, 0, -1});
  ExpectNear(t->up(), {0, 1, 0});
  t->LookAt(glm::vec3(3, 4, 0));
  // (3, 4, 0) has length 5, which gives (0.6, 0.8, 0).
  ExpectNear(t->forward(), {0.6f, 0.8f, 0});
  // Looking straight along the up axis still gives a valid rotation.
  t->LookAt(glm::vec3(0, 10, 0));
  ExpectNear(t->forward(), {0, 1, 0});

  Transform* r = Make("r");
  r->SetPosition({2, 0, 0});
  // The offset from the pivot, (1, 0, 0), turns to (0, 0, -1), and the object turns with it.
  r->RotateAround({1, 0, 0}, {0, 1, 0}, 90);
  ExpectNear(r->position(), {1, 0, -1});
  ExpectNear(r->forward(), {1, 0, 0});
}

TEST_F(TransformTest, FindFollowsPathsAndTriesEverySameNamedChild) {
  Transform* root = Make("Root");
  Make("Content", root);  // a first "Content" without the rest of the path
  Transform* content = Make("Content", root);
  Transform* bg = Make("Bg", content);
  Transform* pos = Make("Pos", bg);
  // The search must go back from the first Content, which has no Bg, and try the second.
  EXPECT_EQ(root->Find("Content/Bg/Pos"), pos);
  EXPECT_EQ(root->Find("Content/Bg"), bg);
  EXPECT_EQ(root->Find("Content/Missing"), nullptr);
  EXPECT_EQ(root->Find("Bg"), nullptr);  // only direct children by name
  EXPECT_EQ(GameObject::Find("Root/Content/Bg/Pos"), pos->gameObject());
  // A bare name is found at any depth here, unlike with Transform::Find.
  EXPECT_EQ(GameObject::Find("Pos"), pos->gameObject());
}

TEST_F(TransformTest, SiblingOrderCanBeChanged) {
  Transform* root = Make("root");
  Transform* a = Make("a", root);
  Transform* b = Make("b", root);
  Transform* c = Make("c", root);
  EXPECT_EQ(c->GetSiblingIndex(), 2);
  c->SetAsFirstSibling();
  EXPECT_EQ(root->GetChild(0), c);
  EXPECT_EQ(root->GetChild(1), a);
  a->SetAsLastSibling();
  EXPECT_EQ(root->GetChild(2), a);
  // Order before this call is c, b, a; index 99 is cut to the last place, giving c, a, b.
  b->SetSiblingIndex(99);  // clamped
  EXPECT_EQ(root->GetChild(2), b);
  EXPECT_EQ(root->GetChild(3), nullptr);
  EXPECT_EQ(root->childCount(), 3);
}

TEST_F(TransformTest, ReparentingUnderInactiveParentDeactivates) {
  auto* off = GameObject::Create("off");
  off->SetActive(false);
  auto* go = GameObject::Create("go");
  go->transform()->SetParent(off->transform());
  EXPECT_FALSE(go->activeInHierarchy());
  // Its own active flag was never cleared, so leaving the inactive parent makes it active again.
  go->transform()->SetParent(nullptr);
  EXPECT_TRUE(go->activeInHierarchy());
}

}  // namespace

namespace {

TEST_F(TransformTest, HasChangedSeesAncestorMovesAfterEachReset) {
  Transform* parent = Make("p");
  Transform* child = Make("c", parent);
  EXPECT_TRUE(child->hasChanged()) << "new transforms count as changed";
  child->SetHasChanged(false);
  EXPECT_FALSE(child->hasChanged());
  parent->SetPosition({1, 0, 0});
  EXPECT_TRUE(child->hasChanged());
  child->SetHasChanged(false);
  // The parent moves again without anyone reading a world position in between.
  parent->SetPosition({2, 0, 0});
  EXPECT_TRUE(child->hasChanged());
  child->SetHasChanged(false);
  Transform* other = Make("o");
  other->SetPosition({5, 0, 0});
  EXPECT_FALSE(child->hasChanged()) << "unrelated moves do not count";
  child->SetParent(other);
  // Counts even though SetParent keeps the world pose by default.
  EXPECT_TRUE(child->hasChanged());
}

}  // namespace
