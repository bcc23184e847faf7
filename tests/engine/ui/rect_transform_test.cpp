#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "ui_fixture.h"

namespace {

using engine::Rect;
using engine::RectTransform;

class RectTransformTest : public uitest::UIFixture {};

TEST_F(RectTransformTest, RootCanvasCoversTheScreen) {
  const Rect r = canvasObject->GetComponent<RectTransform>()->worldRect();
  EXPECT_FLOAT_EQ(r.x, 0);
  EXPECT_FLOAT_EQ(r.y, 0);
  EXPECT_FLOAT_EQ(r.width, 1080);
  EXPECT_FLOAT_EQ(r.height, 1920);
}

TEST_F(RectTransformTest, AnchoredPositionIsSeenFromTheAnchors) {
  auto* rt = MakeRect("A", {200, 100});
  rt->SetAnchors({0, 1}, {0, 1});  // upper-left corner of the screen
  rt->SetPivot({0, 1});
  rt->SetAnchoredPosition({10, -20});
  const Rect w = rt->worldRect();
  EXPECT_FLOAT_EQ(w.x, 10);
  EXPECT_FLOAT_EQ(w.yMax(), 1900);
  EXPECT_FLOAT_EQ(w.width, 200);
}

TEST_F(RectTransformTest, StretchedChildFollowsParentResize) {
  auto* parent = MakeRect("P", {400, 400});
  auto* child = MakeRect("C", {0, 0}, parent->gameObject());
  child->SetAnchors({0, 0}, {1, 1});
  child->SetSizeDelta({-20, -20});  // 10 px inset on every side
  EXPECT_FLOAT_EQ(child->rect().width, 380);
  parent->SetSizeDelta({600, 300});
  EXPECT_FLOAT_EQ(child->rect().width, 580);
  EXPECT_FLOAT_EQ(child->worldRect().x, parent->worldRect().x + 10);
  EXPECT_FLOAT_EQ(child->worldRect().yMax(), parent->worldRect().yMax() - 10);
}

TEST_F(RectTransformTest, OffsetsMoveEdges) {
  auto* rt = MakeRect("A", {100, 100});
  rt->SetOffsetMin(rt->offsetMin() - glm::vec2(10, 0));  // left edge 10 px further left
  EXPECT_FLOAT_EQ(rt->rect().width, 110);
  EXPECT_FLOAT_EQ(rt->offsetMax().x, 50);
  rt->SetOffsetMax(rt->offsetMax() + glm::vec2(0, 30));
  EXPECT_FLOAT_EQ(rt->rect().height, 130);
  EXPECT_FLOAT_EQ(rt->offsetMin().y, -50);
}

TEST_F(RectTransformTest, TransformMovesAndAnchoredPositionAgree) {
  auto* rt = MakeRect("A", {100, 100});
  rt->SetAnchors({0, 0}, {0, 0});
  rt->SetAnchoredPosition({50, 60});
  // Something moves the Transform directly (a tween on local position).
  const glm::vec3 lp = rt->transform()->localPosition();
  rt->transform()->SetLocalPosition(lp + glm::vec3(5, 7, 0));
  EXPECT_EQ(rt->anchoredPosition(), glm::vec2(55, 67));
  rt->SetAnchoredPosition({0, 0});
  EXPECT_FLOAT_EQ(rt->worldRect().center().x, 0);
}

TEST_F(RectTransformTest, ReparentingKeepsLocalPositionAndRecomputesAnchoredPosition) {
  auto* a = MakeRect("A", {400, 400});
  a->SetAnchors({0, 0}, {0, 0});
  a->SetAnchoredPosition({200, 200});
  auto* item = MakeRect("Item", {10, 10});
  item->SetAnchors({0, 0}, {0, 0});
  item->SetAnchoredPosition({100, 100});
  item->transform()->SetParent(a->transform(), false);
  // Local position (-440, -860) was taken from the canvas's lower-left corner; it stays, and
  // is now read from A's lower-left corner at (-200, -200) in A's space.
  EXPECT_EQ(glm::vec2(item->transform()->localPosition()), glm::vec2(-440, -860));
  EXPECT_EQ(item->anchoredPosition(), glm::vec2(-240, -660));
}

// A layout's template is built on its own, with no parent to stretch over; a copy placed
// under a canvas takes its anchored placement along, so a child pinned to a corner of a
// stretched panel sits in that corner of the copy.
TEST_F(RectTransformTest, ACopyUnderAParentKeepsTheAnchoredPlacementOfItsTree) {
  engine::GameObject* panel = engine::GameObject::Create("Panel");
  auto* root = panel->AddComponent<RectTransform>();
  root->SetAnchors({0, 0}, {1, 1});
  root->SetSizeDelta({0, 0});
  engine::GameObject* closeObject = engine::GameObject::Create("Close", panel);
  auto* close = closeObject->AddComponent<RectTransform>();
  close->SetAnchors({1, 1}, {1, 1});
  close->SetSizeDelta({100, 100});
  close->SetAnchoredPosition({-60, -60});
  engine::GameObject* badgeObject = engine::GameObject::Create("Badge", panel);
  auto* badge = badgeObject->AddComponent<RectTransform>();
  badge->SetAnchors({0, 0}, {0, 0});
  badge->SetAnchoredPosition({30, 40});
  // The template sits off to one side, as a template may.
  root->SetAnchoredPosition({300, 0});

  engine::GameObject* copy = engine::Instantiate(panel, canvasObject->transform());
  ASSERT_NE(copy, nullptr);
  auto* copyRoot = copy->GetComponent<RectTransform>();
  auto* copyClose = copy->transform()->Find("Close")->gameObject()->GetComponent<RectTransform>();
  auto* copyBadge = copy->transform()->Find("Badge")->gameObject()->GetComponent<RectTransform>();
  EXPECT_EQ(copyRoot->anchoredPosition(), glm::vec2(300, 0));
  EXPECT_EQ(copyClose->anchoredPosition(), glm::vec2(-60, -60));
  EXPECT_EQ(copyBadge->anchoredPosition(), glm::vec2(30, 40));
  const Rect panelRect = copyRoot->worldRect();
  EXPECT_FLOAT_EQ(panelRect.width, 1080);
  EXPECT_FLOAT_EQ(copyClose->worldRect().center().x, panelRect.xMax() - 60);
  EXPECT_FLOAT_EQ(copyClose->worldRect().center().y, panelRect.yMax() - 60);
  EXPECT_FLOAT_EQ(copyBadge->worldRect().center().x, panelRect.x + 30);
  EXPECT_FLOAT_EQ(copyBadge->worldRect().center().y, panelRect.y + 40);
}

}  // namespace

namespace {

TEST(CanvasSetupTest, CanvasWithoutARectangleGetsOneCoveringTheScreen) {
  engine::Engine e(engine::ClockKind::Virtual);
  engine::Screen::SetResolution(720, 1280);
  auto* go = engine::GameObject::Create("Canvas");
  go->AddComponent<engine::Canvas>();
  auto* rt = go->GetComponent<engine::RectTransform>();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->worldRect(), engine::Rect(0, 0, 720, 1280));
  // A scaler fits a 1080 x 1920 design onto the smaller screen.
  auto* scaler = go->AddComponent<engine::CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  engine::Screen::SetResolution(540, 960);
  e.Step();
  EXPECT_FLOAT_EQ(go->GetComponent<engine::Canvas>()->scaleFactor(), 0.5f);
  EXPECT_EQ(rt->rect().size(), glm::vec2(1080, 1920));
  EXPECT_EQ(rt->worldRect(), engine::Rect(0, 0, 540, 960));
}

}  // namespace
