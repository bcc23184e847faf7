/*
 * Slices scene objects with a plane given in world space and checks the pieces that come out.
 * Slice returns a hull, or null when there is nothing to cut, and the hull then builds an upper
 * and a lower object modelled on the source. The pieces are judged by their copied tag, layer,
 * transform and materials, and by their volume and side of the plane. The last two tests leave
 * slicing aside and cover shared against own meshes and materials, and renderer bounds.
 */
#include "engine/mesh/mesh_slicer.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/mesh/mesh_analysis.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/mesh_shapes.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

class MeshSlicerTest : public ::testing::Test {
 protected:
  // A turned, scaled box in the scene, drawn with one material.
  GameObject* MakeItem(MeshRef mesh) {
    GameObject* go = GameObject::Create("Apple");
    go->SetTag("Fruit");
    go->SetLayer(8);
    go->transform()->SetPosition({3, 1, 10});
    // The tilt and the uneven scale make mesh space differ from world space, so a slicer that used
    // the world plane directly on the mesh would fail the side checks.
    go->transform()->SetRotation(glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1, 2, 0))));
    go->transform()->SetLocalScale({2, 1, 0.5f});
    go->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(skin);
    return go;
  }

  // Volume in world units: the mesh's own volume times the scale's determinant.
  static double WorldVolume(const GameObject* go) {
    // Rotation and position leave volume unchanged, so the scale factors are enough. For MakeItem
    // they multiply to 2 * 1 * 0.5 = 1.
    const glm::vec3 s = go->transform()->lossyScale();
    return MeshAnalysis::Volume(*go->GetComponent<MeshFilter>()->sharedMesh()) * s.x * s.y * s.z;
  }

  // Declared before the materials, so it is constructed before them and destroyed after them.
  Engine eng;
  MaterialRef skin = MakeMaterial("skin", {1, 0, 0, 1});
  MaterialRef flesh = MakeMaterial("flesh", {1, 1, 0.8f, 1});
};

TEST_F(MeshSlicerTest, PiecesCopyTheWholeObjectAndSplitItInWorldSpace) {
  GameObject* whole = MakeItem(std::make_shared<Mesh>(MeshShapes::Box({1, 1, 1})));
  // The plane passes 0.1 from the centre, so the two pieces differ in size and a mix-up between
  // them is easier to notice.
  const glm::vec3 point = whole->transform()->position() + glm::vec3(0.1f, 0, 0);
  const glm::vec3 normal = glm::normalize(glm::vec3(1, 0.3f, 0));
  auto hull = MeshSlicer::Slice(whole, point, normal, flesh);
  ASSERT_TRUE(hull);
  GameObject* upper = hull->CreateUpperHull(whole, flesh);
  GameObject* lower = hull->CreateLowerHull(whole, flesh);
  ASSERT_TRUE(upper && lower);

  for (GameObject* piece : {upper, lower}) {
    EXPECT_EQ(piece->tag(), "Fruit");
    EXPECT_EQ(piece->layer(), 8);
    EXPECT_EQ(piece->transform()->position(), whole->transform()->position());
    EXPECT_LT(glm::length(piece->transform()->lossyScale() - whole->transform()->lossyScale()), 1e-6f);
    const auto& mats = piece->GetComponent<MeshRenderer>()->sharedMaterials();
    // Materials pair with sub-meshes by index: 0 is the original surface and 1 the cap. The
    // assertion also protects the two lookups below from a short list.
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_EQ(mats[0], skin);
    EXPECT_EQ(mats[1], flesh) << "the cap draws in the cross-section material";
  }
  EXPECT_NEAR(WorldVolume(upper) + WorldVolume(lower), WorldVolume(whole), 1e-4 * WorldVolume(whole));

  // The plane was given in world space: every upper vertex lies on the normal's side of it.
  const auto* upMesh = upper->GetComponent<MeshFilter>()->sharedMesh().get();
  for (const auto& v : upMesh->vertices()) {
    // Vertices made by the cut lie on the plane itself, and rounding can put them slightly to
    // either side, hence the small slack.
    EXPECT_GE(glm::dot(upper->transform()->TransformPoint(v) - point, normal), -1e-4f);
  }
  const auto* loMesh = lower->GetComponent<MeshFilter>()->sharedMesh().get();
  for (const auto& v : loMesh->vertices()) {
    EXPECT_LE(glm::dot(lower->transform()->TransformPoint(v) - point, normal), 1e-4f);
  }
}

TEST_F(MeshSlicerTest, CuttingAPieceAgainReusesItsCapMaterial) {
  GameObject* whole = MakeItem(std::make_shared<Mesh>(MeshShapes::Sphere(0.5f)));
  auto first = MeshSlicer::Slice(whole, whole->transform()->position(), {0, 1, 0}, flesh);
  ASSERT_TRUE(first);
  GameObject* piece = first->CreateUpperHull(whole, flesh);
  // The piece kept the sphere's position, which lies on the first cut. This plane stands at right
  // angles to that one, so it also cuts through the existing cap.
  auto second = MeshSlicer::Slice(piece, piece->transform()->position(), {1, 0, 0}, flesh);
  ASSERT_TRUE(second);
  GameObject* smaller = second->CreateLowerHull(piece, flesh);
  // The source already ends with the flesh material, so new cap faces join sub-mesh 1. A third
  // sub-mesh here would mean one more material with each further cut.
  EXPECT_EQ(smaller->GetComponent<MeshFilter>()->sharedMesh()->subMeshCount(), 2);
  EXPECT_EQ(smaller->GetComponent<MeshRenderer>()->sharedMaterials().size(), 2u);
  EXPECT_TRUE(MeshAnalysis::CheckClosed(*smaller->GetComponent<MeshFilter>()->sharedMesh()).closed());
}

TEST_F(MeshSlicerTest, NothingWithoutAMeshOrWhenThePlaneMisses) {
  GameObject* bare = GameObject::Create("Empty");
  EXPECT_EQ(MeshSlicer::Slice(bare, {0, 0, 0}, {0, 1, 0}, flesh), nullptr);
  bare->AddComponent<MeshFilter>();
  EXPECT_EQ(MeshSlicer::Slice(bare, {0, 0, 0}, {0, 1, 0}, flesh), nullptr) << "a filter without a mesh";
  EXPECT_EQ(MeshSlicer::Slice(nullptr, {0, 0, 0}, {0, 1, 0}, flesh), nullptr);

  GameObject* item = MakeItem(std::make_shared<Mesh>(MeshShapes::Box({1, 1, 1})));
  // The scaled box reaches at most about 1.15 from its centre however it is turned, so a plane 5
  // above misses it.
  const glm::vec3 far = item->transform()->position() + glm::vec3(0, 5, 0);
  EXPECT_EQ(MeshSlicer::Slice(item, far, {0, 1, 0}, flesh), nullptr);
}

TEST_F(MeshSlicerTest, OwnMeshAndMaterialCopiesLeaveTheSharedOnesAlone) {
  auto shared = std::make_shared<Mesh>(MeshShapes::Box({1, 1, 1}));
  GameObject* a = MakeItem(shared);
  GameObject* b = MakeItem(shared);
  // mesh() gives this filter a copy of its own, while sharedMesh() keeps pointing at the common
  // one. Emptying the copy must leave the other object's mesh filled.
  a->GetComponent<MeshFilter>()->mesh()->SetVertices({});
  EXPECT_GT(b->GetComponent<MeshFilter>()->sharedMesh()->vertexCount(), 0);
  EXPECT_GT(shared->vertexCount(), 0);
  a->GetComponent<MeshRenderer>()->material()->SetColor({0, 0, 1, 1});
  EXPECT_EQ(skin->color(), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(b->GetComponent<MeshRenderer>()->sharedMaterial(), skin);
}

TEST_F(MeshSlicerTest, RendererBoundsFollowTheTransform) {
  GameObject* go = GameObject::Create("Box");
  go->AddComponent<MeshFilter>()->SetSharedMesh(std::make_shared<Mesh>(MeshShapes::Box({2, 1, 1})));
  auto* r = go->AddComponent<MeshRenderer>();
  go->transform()->SetPosition({5, 0, 0});
  go->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  // The transform changed after the renderer was added, so bounds must use its current state. A
  // quarter turn about z swaps the box's 2 by 1 sides, giving 1 along x and 2 along y.
  const Bounds b = r->bounds();
  EXPECT_NEAR(b.center().x, 5.0f, 1e-5f);
  EXPECT_NEAR(b.size().x, 1.0f, 1e-5f);
  EXPECT_NEAR(b.size().y, 2.0f, 1e-5f);
}

}  // namespace
}  // namespace engine
