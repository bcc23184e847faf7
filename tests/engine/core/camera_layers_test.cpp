/*
 * Checks how a camera maps between screen and world, which camera counts as the main one, and how
 * layer names, indices and masks relate. The fixture sets a 1000 by 2000 screen and a moved,
 * tilted camera, and the numbers in the camera tests follow from that set-up. Expected points are
 * mostly derived from the camera's own transform rather than written out. The layer tests do not
 * use the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/screen.h"

namespace {

using engine::Camera;
using engine::LayerMask;

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class CameraTest : public ::testing::Test {
 protected:
  engine::Engine eng;
  Camera* cam = nullptr;
  void SetUp() override {
    // The size fixes the aspect at 0.5 and the centre at (500, 1000); changing it breaks the
    // literals in the tests below.
    engine::Screen::SetResolution(1000, 2000);
    auto* go = engine::GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    cam = go->AddComponent<Camera>();
    go->transform()->SetPosition({0, 5, -10});
    go->transform()->SetEulerAngles({20, 30, 0});
  }
};

TEST_F(CameraTest, MainCameraIsTheEnabledTaggedOne) {
  EXPECT_EQ(Camera::main(), cam);
  cam->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  cam->SetEnabled(true);
  // This camera has no tag, so it joins allCameras without taking over as main.
  engine::GameObject::Create("other")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), cam);
  EXPECT_EQ(Camera::allCameras().size(), 2u);
}

TEST_F(CameraTest, ScreenCentreLiesOnTheForwardAxis) {
  // The z of a screen point is the distance in front of the camera in world units, not a
  // depth-buffer value.
  const glm::vec3 p = cam->ScreenToWorldPoint({500, 1000, 7});
  ExpectNear(p, cam->transform()->position() + cam->transform()->forward() * 7.0f);
  const engine::Ray ray = cam->ScreenPointToRay(glm::vec2(500, 1000));
  ExpectNear(ray.direction, cam->transform()->forward());
  // Rays start on the near plane, not at the camera's position.
  ExpectNear(ray.origin, cam->transform()->position() + cam->transform()->forward() * cam->nearClipPlane());
}

TEST_F(CameraTest, WorldAndScreenPointsRoundTrip) {
  const glm::vec3 screens[] = {{0, 0, 5}, {1000, 2000, 50}, {123, 1700, 0.5f}, {999, 1, 300}};
  for (const glm::vec3& s : screens) {
    const glm::vec3 world = cam->ScreenToWorldPoint(s);
    // The tolerance is wider here because x and y are pixels up to 2000, where float rounding
    // weighs more.
    ExpectNear(cam->WorldToScreenPoint(world), s, 2e-2f);
  }
  // A point at the top edge sits half the vertical field of view up.
  const glm::vec3 top = cam->ScreenToWorldPoint({500, 2000, 1});
  const glm::vec3 local = cam->transform()->InverseTransformPoint(top);
  EXPECT_NEAR(std::atan2(local.y, local.z), glm::radians(cam->fieldOfView() / 2), 1e-4);
  EXPECT_FLOAT_EQ(cam->aspect(), 0.5f);
}

TEST_F(CameraTest, OrthographicRaysAreParallel) {
  cam->SetOrthographic(true);
  cam->SetOrthographicSize(4);
  const engine::Ray a = cam->ScreenPointToRay(glm::vec2(0, 0));
  const engine::Ray b = cam->ScreenPointToRay(glm::vec2(1000, 2000));
  ExpectNear(a.direction, b.direction);
  const glm::vec3 la = cam->transform()->InverseTransformPoint(a.origin);
  // The orthographic size is half the view height, so the bottom-left corner is at y = -4 and x =
  // -4 * 0.5 = -2 in camera space.
  EXPECT_NEAR(la.y, -4, 1e-3);
  EXPECT_NEAR(la.x, -2, 1e-3);
}

TEST(LayerMaskTest, NamesIndicesAndMasks) {
  // Layer names are set through static calls and shared between tests, hence the reset both before
  // and after.
  LayerMask::ResetToDefaults();
  ASSERT_TRUE(LayerMask::SetLayerName(8, "Obstacle"));
  ASSERT_TRUE(LayerMask::SetLayerName(9, "Fragment"));
  EXPECT_EQ(LayerMask::NameToLayer("Obstacle"), 8);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  EXPECT_EQ(LayerMask::NameToLayer("nope"), -1);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  EXPECT_EQ(LayerMask::LayerToName(9), "Fragment");
  EXPECT_EQ(LayerMask::LayerToName(32), "");
  // An unknown name adds no bit, so the mask is 256 + 512 = 768.
  EXPECT_EQ(LayerMask::GetMask({"Obstacle", "Fragment", "nope"}), (1u << 8) | (1u << 9));
  EXPECT_FALSE(LayerMask::SetLayerName(32, "x"));
  EXPECT_TRUE(LayerMask::Contains(LayerMask::MaskOf(31), 31));
  EXPECT_EQ(LayerMask::MaskOf(-1), 0u);
  LayerMask::ResetToDefaults();
}

TEST(LayerMaskTest, GameObjectLayerStaysInRange) {
  engine::Engine eng;
  auto* go = engine::GameObject::Create("g");
  go->SetLayer(31);
  // Indices outside 0 to 31 are ignored rather than clamped or wrapped, so the earlier 31 stays.
  go->SetLayer(32);
  go->SetLayer(-1);
  EXPECT_EQ(go->layer(), 31);
}

}  // namespace
