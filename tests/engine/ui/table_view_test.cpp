#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/table_view.h"
#include "ui_fixture.h"

namespace {

class TableViewTest : public uitest::UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    view = MakeRect("Ranking", {600, 400});
    view->gameObject()->AddComponent<engine::Image>();
    view->gameObject()->AddComponent<engine::RectMask2D>();
    scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->inertia = false;
    content = MakeRect("Content", {0, 0}, view->gameObject());
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetAnchoredPosition({0, 0});
    scroll->SetContent(content);
    table = view->gameObject()->AddComponent<engine::TableView>();
    table->numberOfCells = [this](engine::TableView&) { return rows; };
    table->cellSize = [](engine::TableView&, int i) { return i % 2 ? 150.0f : 100.0f; };
    table->cellAtIndex = [this](engine::TableView& t, int i) {
      ++asked;
      engine::TableViewCell* cell = t.DequeueReusableCell("row");
      if (!cell) {
        ++made;
        auto* rt = MakeRect("Row", {0, 0});
        rt->gameObject()->AddComponent<engine::Image>();
        cell = rt->gameObject()->AddComponent<engine::TableViewCell>();
        cell->reuseIdentifier = "row";
      }
      return cell;
    };
  }
  int rows = 1000;
  int asked = 0, made = 0;
  engine::RectTransform* view = nullptr;
  engine::RectTransform* content = nullptr;
  engine::ScrollRect* scroll = nullptr;
  engine::TableView* table = nullptr;
};

TEST_F(TableViewTest, OnlyVisibleRowsExistAndScrolledOutRowsAreReused) {
  Step();
  EXPECT_FLOAT_EQ(table->contentHeight(), 500 * 100.0f + 500 * 150.0f);
  EXPECT_FLOAT_EQ(content->rect().height, table->contentHeight());
  // Rows 0..3 cover 0..500 > 400: four rows show.
  EXPECT_EQ(table->visibleCells().size(), 4u);
  const int firstMade = made;

  for (int i = 0; i < 50; ++i) {
    content->SetAnchoredPosition({0, content->anchoredPosition().y + 97});
    Step();
  }
  EXPECT_LE(made, firstMade + 2);  // a screenful, however far it scrolls
  EXPECT_GE(asked, 4 + 4850 / 150);  // each row that scrolled in was asked for once
  // Every visible cell sits where its row belongs.
  for (auto* cell : table->visibleCells()) {
    const int i = cell->index;
    const float top = (i / 2) * 250.0f + (i % 2) * 100.0f;
    EXPECT_FLOAT_EQ(cell->GetComponent<engine::RectTransform>()->anchoredPosition().y, -top) << i;
  }
}

TEST_F(TableViewTest, ScrollToIndexAndReload) {
  Step();
  table->ScrollToIndex(500);
  ASSERT_NE(table->CellAt(500), nullptr);
  EXPECT_EQ(table->CellAt(0), nullptr);
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 250 * 250.0f);
  table->ScrollToIndex(999);  // clamped: the last row rests at the bottom of the view
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, table->contentHeight() - 400);
  rows = 2;
  table->ReloadData();
  EXPECT_FLOAT_EQ(table->contentHeight(), 250);
  table->ScrollToIndex(0);
  EXPECT_EQ(table->visibleCells().size(), 2u);
}

}  // namespace

namespace {

// A list inside a panel that pops in from scale 0: the rows stay where they are through the
// first frames instead of being flung out of sight.
TEST_F(TableViewTest, AListScaledToNothingKeepsItsRowsInPlace) {
  rows = 3;
  view->transform()->SetLocalScale(glm::vec3(0));
  table->ReloadData();
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);
  view->transform()->SetLocalScale(glm::vec3(1));
  for (int i = 0; i < 60; ++i) Step();
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5f) << "a short list rests at the top";
  EXPECT_EQ(table->visibleCells().size(), 3u);
}

}  // namespace
