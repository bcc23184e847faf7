/*
 * Checks how layout groups and a content size fitter place and size rectangles. Each test builds a
 * small tree under the fixture's canvas, sets the group or fitter fields, forces a rebuild on the
 * root of that tree and reads the rectangles back. World rectangles are used to compare objects
 * with each other; y grows upwards in them, so an item further down has a smaller yMax.
 */
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/text.h"
#include "ui_fixture.h"

namespace {

using engine::RectTransform;

class LayoutTest : public uitest::UIFixture {};

TEST_F(LayoutTest, VerticalGroupStacksChildrenTopDown) {
  auto* list = MakeRect("List", {300, 600});
  auto* group = list->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
  // The third value is the top inset: the first item is expected 20 below the list's top edge. The
  // left inset of 10 shows in the x of each item.
  group->padding = {10, 10, 20, 0};
  group->spacing = 5;
  // The content needs 190 of the list's 600, so expansion is off to keep the spare height from
  // being shared out among the items.
  group->childForceExpandHeight = false;
  group->childForceExpandWidth = false;
  const float heights[] = {50, 80, 30};
  std::vector<RectTransform*> items;
  for (float h : heights) items.push_back(MakeRect("Item", {100, h}, list->gameObject()));
  // The height of 1000 makes a mistake plain: if the inactive child were counted, the preferred
  // height would jump from 190 to over 1000.
  auto* hidden = MakeRect("Hidden", {100, 1000}, list->gameObject());
  hidden->gameObject()->SetActive(false);

  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(list);

  // Top edge expected for the next item. With the list's top at T it runs T - 20, T - 75, T - 160,
  // dropping by one height and one gap each time.
  float top = list->worldRect().yMax() - 20;
  for (size_t i = 0; i < items.size(); ++i) {
    const auto r = items[i]->worldRect();
    EXPECT_NEAR(r.yMax(), top, 0.01f) << "item " << i;
    EXPECT_NEAR(r.height, heights[i], 0.01f) << "item " << i;
    EXPECT_NEAR(r.x, list->worldRect().x + 10, 0.01f) << "item " << i;
    top -= heights[i] + 5;
  }
  // 190 in all: top padding, three heights and two gaps, with no gap after the last item.
  EXPECT_FLOAT_EQ(group->preferredHeight(), 20 + 50 + 5 + 80 + 5 + 30);
}

TEST_F(LayoutTest, ControlledChildrenShareFlexibleSpace) {
  auto* row = MakeRect("Row", {310, 50});
  auto* group = row->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
  group->childControlWidth = true;
  group->childControlHeight = true;
  group->spacing = 10;
  auto* a = MakeRect("A", {0, 0}, row->gameObject());
  auto* b = MakeRect("B", {0, 0}, row->gameObject());
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(row);
  // The gap comes off first: (310 - 10) / 2 = 150. Both children start at zero size, so the width
  // can only come from the group.
  EXPECT_NEAR(a->rect().width, 150, 0.01f);
  EXPECT_NEAR(b->rect().width, 150, 0.01f);
  EXPECT_NEAR(b->worldRect().x - a->worldRect().xMax(), 10, 0.01f);
  EXPECT_NEAR(a->rect().height, 50, 0.01f);
}

TEST_F(LayoutTest, GridFillsRowsFromUpperLeft) {
  auto* grid = MakeRect("Grid", {330, 400});
  auto* g = grid->gameObject()->AddComponent<engine::GridLayoutGroup>();
  g->cellSize = {100, 50};
  g->spacing = {10, 10};
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 5; ++i) cells.push_back(MakeRect("Cell", {1, 1}, grid->gameObject()));
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
  const auto r = grid->worldRect();
  // Three columns fit (3 * 100 + 2 * 10 = 320 <= 330).
  EXPECT_NEAR(cells[0]->worldRect().x, r.x, 0.01f);
  // The third column starts after two cells and two gaps: 2 * (100 + 10) = 220.
  EXPECT_NEAR(cells[2]->worldRect().x, r.x + 220, 0.01f);
  EXPECT_NEAR(cells[3]->worldRect().x, r.x, 0.01f);
  // The fourth cell opens the second row, one cell height and one gap down: 50 + 10 = 60.
  EXPECT_NEAR(cells[3]->worldRect().yMax(), r.yMax() - 60, 0.01f);
  EXPECT_NEAR(cells[4]->rect().width, 100, 0.01f);
}

TEST_F(LayoutTest, ContentSizeFitterSizesToText) {
  auto* box = MakeRect("Box", {10, 10});
  auto* text = box->gameObject()->AddComponent<engine::Text>();
  text->SetFontSize(30);
  text->SetText("积分不足，继续玩游戏赚取积分!");
  auto* fitter = box->gameObject()->AddComponent<engine::ContentSizeFitter>();
  fitter->horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
  fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(box);
  EXPECT_NEAR(box->rect().width, text->preferredWidth(), 0.01f);
  // Fourteen full-width characters at 30 px come to about 420, so a width above 390 shows that the
  // box grew from its 10 px.
  EXPECT_GT(box->rect().width, 13 * 30.0f);
  EXPECT_NEAR(box->rect().height, text->preferredHeight(), 0.01f);
  // A longer text is picked up by the end-of-frame rebuild.
  const float before = box->rect().width;
  text->SetText("积分不足，继续玩游戏赚取积分!!!!");
  Step();
  EXPECT_GT(box->rect().width, before);
}

TEST_F(LayoutTest, NestedFittersMeasureBottomUp) {
  // A column that fits its children, each a text that fits itself.
  auto* col = MakeRect("Col", {10, 10});
  auto* group = col->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
  // The texts sit in 0 x 0 rectangles, so the group has to size them from their preferred sizes.
  group->childControlWidth = group->childControlHeight = true;
  group->childForceExpandWidth = group->childForceExpandHeight = false;
  // The group works out the preferred size of the column from its children, and the fitter on the
  // same object applies it to the column's own rectangle.
  auto* fitter = col->gameObject()->AddComponent<engine::ContentSizeFitter>();
  fitter->horizontalFit = fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
  auto* t1 = MakeRect("T1", {0, 0}, col->gameObject())->gameObject()->AddComponent<engine::Text>();
  auto* t2 = MakeRect("T2", {0, 0}, col->gameObject())->gameObject()->AddComponent<engine::Text>();
  t1->SetFontSize(20);
  t1->SetText("元");
  t2->SetFontSize(40);
  t2->SetText("红包");
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(col);
  // Width follows the widest child: two characters at 40 px make 80, against 20 for the first
  // text. Heights add up instead.
  EXPECT_NEAR(col->rect().width, 80, 0.5f);
  EXPECT_NEAR(col->rect().height, t1->preferredHeight() + t2->preferredHeight(), 0.01f);
}

}  // namespace
