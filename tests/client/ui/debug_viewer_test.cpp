/*
 * Drives the debug viewer without a running game: frames are stepped by hand, and the game's
 * commands are replaced by lambdas that count their calls. One test checks the frame rate reading,
 * the other which typed values reach the commands and when applying starts a new game.
 */
#include "client/ui/debug_viewer.h"

#include "client_ui_fixture.h"
#include "engine/ui/text.h"

namespace {

class DebugViewerTest : public clientuitest::ClientUIFixture {};

TEST_F(DebugViewerTest, FrameRateIsShownEveryTenthOfASecond) {
  auto* go = engine::GameObject::Create("DebugViewer");
  auto* viewer = go->AddComponent<DebugViewer>();
  for (int i = 0; i < 12; ++i) Step(1.0f / 120.0f);  // 0.1 s at 120 frames a second
  ASSERT_TRUE(viewer->fpsLabel);
  EXPECT_EQ(viewer->fpsLabel->text(), "FPS: 120.00");
  // The count starts again after each reading: 12 frames / 0.1 s gave the 120.00 above.
  EXPECT_EQ(viewer->frames, 0);
  EXPECT_EQ(viewer->fpsLabel->fontSize(), 20);
}

// One row of typed input, kept as text because the viewer itself has to parse and check it.
struct ApplyCase {
  const char* name;
  const char* type;
  const char* count;
  bool applied;
};

TEST_F(DebugViewerTest, ApplySetsOnlyValidCollectionCounts) {
  auto* viewer = engine::GameObject::Create("DebugViewer")->AddComponent<DebugViewer>();
  int applied = 0, refreshed = 0, newGames = 0, level = 3;
  viewer->commands.setCollection = [&](int32_t, int32_t) { ++applied; };
  viewer->commands.refreshCollections = [&] { ++refreshed; };
  viewer->commands.getLevel = [&] { return level; };
  viewer->commands.newGame = [&] { ++newGames; };
  // The limits are tried from both sides: 99999 passes and 100000 does not. "10x3" must be refused
  // as a whole, not read as the 10 it begins with.
  const std::vector<ApplyCase> cases = {
      {"valid", "1003", "5", true},
      {"largest count", "1101", "99999", true},
      {"count too large", "1003", "100000", false},
      {"negative count", "1003", "-1", false},
      {"undefined type", "1020", "5", false},
      {"not a number", "10x3", "5", false},
      {"empty", "", "5", false},
  };
  for (const auto& c : cases) {
    applied = refreshed = 0;
    // Opened anew for each row while the level stays at 3, which is why no row may start a new
    // game.
    viewer->OpenCommandPanel();
    viewer->collectionTypeInput = c.type;
    viewer->collectionCountInput = c.count;
    viewer->OnApply();
    EXPECT_EQ(applied, c.applied ? 1 : 0) << c.name;
    EXPECT_EQ(refreshed, c.applied ? 1 : 0) << c.name;
  }
  EXPECT_EQ(newGames, 0);
  // The level moved on while the panel was open: a new game starts.
  viewer->OpenCommandPanel();
  viewer->OnNextLevel();
  // getLevel now answers 4 where it answered 3 when the panel opened; that difference makes
  // OnApply start one game.
  ++level;
  viewer->OnApply();
  EXPECT_EQ(newGames, 1);
}

}  // namespace
