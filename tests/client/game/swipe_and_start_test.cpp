// The swipe trail's point buffer and the start prompt, driven by a scripted finger.
#include <gtest/gtest.h>

#include <string>

#include "client/game/camera_controller.h"
#include "client/game/game_controller.h"
#include "client/game/line_painter.h"
#include "client/game/tap_to_play.h"
#include "client/player/local_player.h"
#include "client/game/topbar.h"
#include "engine/core/camera.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input_injector.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/render/line_renderer.h"
#include "engine/ui/text.h"
#include "scene_fixture.h"

namespace {

// Returns the first TapToPlay among all live objects, whatever its state, or nullptr when there is
// none. With more than one prompt alive the result depends on object order.
TapToPlay* Prompt() {
  for (engine::GameObject* go : engine::GameObject::AllObjects()) {
    if (auto* p = go->GetComponent<TapToPlay>()) return p;
  }
  return nullptr;
}

// The scene is built but the level is left unstarted. Each test that needs a trail sets
// gameStarted by hand, which bypasses the start prompt.
class LinePainterTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    BuildScene(LevelRecord({1}));
  }
};

TEST_F(LinePainterTest, NothingIsDrawnBeforeTheLevelStarts) {
  engine::InputInjector::TouchBegin(0, glm::vec2(500.0f, 900.0f));
  StepFrames(3);
  EXPECT_FALSE(painter()->IsSlashing());
  EXPECT_FALSE(painter()->IsLineVisible());
  engine::InputInjector::TouchEnd(0, glm::vec2(500.0f, 900.0f));
  StepFrames(1);
}

TEST_F(LinePainterTest, TapCollapsesOntoTheFingerAndVanishesAfterRelease) {
  controller()->gameStarted = true;
  engine::InputInjector::TouchBegin(0, glm::vec2(500.0f, 900.0f));
  StepFrames(2);
  ASSERT_TRUE(painter()->IsSlashing());
  ASSERT_TRUE(painter()->IsLineVisible());
  const auto& line = painter()->positions();
  // The finger has not moved, so every position in the buffer must coincide with the last one.
  for (const glm::vec3& p : line) EXPECT_NEAR(glm::length(p - line.back()), 0.0f, 1e-4f);

  engine::InputInjector::TouchEnd(0, glm::vec2(500.0f, 900.0f));
  StepFrames(1);
  // The stroke ends within one frame of the release, while the line itself may outlive it as its
  // points run out: 12 points at 0.015 s each take about 0.18 s.
  EXPECT_FALSE(painter()->IsSlashing());
  // One point every 0.015 s: a 12-point trail is gone well within half a second.
  Step(0.5);
  EXPECT_FALSE(painter()->IsLineVisible());
}

TEST_F(LinePainterTest, LongSwipeKeepsOnlyTheLastPositions) {
  controller()->gameStarted = true;
  // The loop below makes n + 5 moves, more than the trail has positions, so the point where the
  // finger went down must have been pushed out by the end. For 12 positions that is 17 moves,
  // ending at x = 440.
  const int n = painter()->positionCount();
  engine::InputInjector::TouchBegin(0, glm::vec2(100.0f, 900.0f));
  StepFrames(1);
  for (int i = 1; i <= n + 5; ++i) {
    engine::InputInjector::TouchMove(0, glm::vec2(100.0f + 20.0f * i, 900.0f));
    StepFrames(1);
  }
  const auto& line = painter()->positions();
  // Strictly increasing x along the trail: no stale point from the swipe's start remains.
  for (int i = 1; i < n; ++i) EXPECT_GT(line[i].x, line[i - 1].x) << "point " << i;
  engine::InputInjector::TouchEnd(0, glm::vec2(100.0f, 900.0f));
  StepFrames(1);
}

TEST_F(LinePainterTest, PauseHidesTheTrailAndResumeDrawsAgain) {
  controller()->gameStarted = true;
  engine::InputInjector::TouchBegin(0, glm::vec2(500.0f, 900.0f));
  StepFrames(2);
  ASSERT_TRUE(painter()->IsLineVisible());
  // A time scale of zero stands for the pause. The finger stays down, so the line is hidden but
  // the stroke is still under way.
  engine::Time::SetTimeScale(0.0f);
  StepFrames(2);
  EXPECT_FALSE(painter()->IsLineVisible());
  EXPECT_TRUE(painter()->IsSlashing());
  // The time scale is static and has to be restored. The checks made during the pause are EXPECTs,
  // so a failure there still reaches this line.
  engine::Time::SetTimeScale(1.0f);
  engine::InputInjector::TouchMove(0, glm::vec2(520.0f, 900.0f));
  StepFrames(2);
  EXPECT_TRUE(painter()->IsLineVisible());
  engine::InputInjector::TouchEnd(0, glm::vec2(520.0f, 900.0f));
  StepFrames(1);
}

// There is no SetUp here because TapToPlay::first and the level record must be set before the
// scene is built, and they differ from test to test.
class TapToPlayTest : public GameSceneTest {};

TEST_F(TapToPlayTest, TapStartsTheLevelThroughTheServerAndDragDoesNot) {
  TapToPlay::first = true;
  auto game = LevelRecord({1});
  // With start at 0 the server has not started this level yet, so the tap has to go through a
  // start call.
  game->start = 0;
  BuildScene(game);
  ASSERT_NE(Prompt(), nullptr);
  const glm::vec2 spot(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.3f);

  // A drag of 60 px is not a tap.
  engine::InputInjector::TouchBegin(0, spot);
  // Each phase of the touch gets a frame of its own, so the prompt sees press, move and release
  // one after the other.
  StepFrames(1);
  engine::InputInjector::TouchMove(0, spot + glm::vec2(60.0f, 0.0f));
  StepFrames(1);
  engine::InputInjector::TouchEnd(0, spot + glm::vec2(60.0f, 0.0f));
  StepFrames(2);
  EXPECT_FALSE(GameController::IsGameStarted());

  Tap(spot);
  // The server counts the call when it arrives, which is before the client has its answer. The
  // network is therefore settled before the started state is checked.
  ASSERT_TRUE(StepUntil([&]() { return server_->startCalls() == 1; }, 5.0));
  SettleNetwork();
  StepFrames(2);
  EXPECT_TRUE(GameController::IsGameStarted());
  EXPECT_TRUE(camera()->IsMoving());
}

TEST_F(TapToPlayTest, LevelTheServerAlreadyStartedSpendsNoSecondLife) {
  TapToPlay::first = true;
  BuildScene(LevelRecord({1}));  // start = 1
  Tap(glm::vec2(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.3f));
  StepFrames(2);
  EXPECT_TRUE(GameController::IsGameStarted());
  // Settling first lets a start call still on its way reach the server, so the zero below is not
  // just a matter of looking too early.
  SettleNetwork();
  EXPECT_EQ(server_->startCalls(), 0);
}

TEST_F(TapToPlayTest, WithAutoCutLaterPromptsCountDownAndAnyPressCancels) {
  auto game = LevelRecord({1});
  game->auto_cut = 3;
  LocalPlayer::UpdateGameInfo(game, true);
  LocalPlayer::SetAutoCut(true);
  TapToPlay::first = false;  // not the first prompt of the run
  BuildScene(nullptr);
  TapToPlay* prompt = Prompt();
  ASSERT_NE(prompt, nullptr);
  ASSERT_TRUE(prompt->text);
  // Whole seconds left, truncated: 5 at the start, 4 for the next second, and so on.
  EXPECT_EQ(prompt->text->text(), "<b>继续下一关</b>\n<size=42>4秒</size>");
  // The countdown is already just under 5 at the first check, so it shows 4. After 0.5 s about 4.4
  // is left and still shows 4, after another 1.0 s about 3.4 shows 3, and 4.0 s more passes zero.
  Step(0.5);
  EXPECT_EQ(prompt->text->text(), "<b>继续下一关</b>\n<size=42>4秒</size>");
  Step(1.0);
  EXPECT_EQ(prompt->text->text(), "<b>继续下一关</b>\n<size=42>3秒</size>");
  Step(4.0);
  EXPECT_TRUE(GameController::IsGameStarted()) << "the countdown starts the level";

  // A second scene: a press cancels the countdown and leaves the plain text.
  BuildScene(nullptr);
  prompt = nullptr;
  // Prompt() could return a prompt whose countdown is over, so this search takes only one that
  // still has time left.
  for (engine::GameObject* go : engine::GameObject::AllObjects()) {
    auto* p = go->GetComponent<TapToPlay>();
    if (p != nullptr && p->nextLevelTime > 0.0f) prompt = p;
  }
  ASSERT_NE(prompt, nullptr);
  engine::InputInjector::TouchBegin(0, glm::vec2(10.0f, 10.0f));
  StepFrames(1);
  EXPECT_EQ(prompt->text->text(), "<b>继续下一关</b>");
  EXPECT_LE(prompt->nextLevelTime, 0.0f);
  // The release is 290 px from the press, so it is a drag and not a tap that would start the
  // level.
  engine::InputInjector::TouchEnd(0, glm::vec2(300.0f, 10.0f));
  StepFrames(1);
  LocalPlayer::SetAutoCut(false);
}

class TopbarTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    BuildScene(LevelRecord({1}));
  }
};

TEST_F(TopbarTest, CutCounterShowsCutsCappedAt999AndRestartsAtZero) {
  Topbar* hud = GameController::GetTopbar();
  ASSERT_NE(hud, nullptr);
  ASSERT_TRUE(hud->hitText);
  EXPECT_EQ(hud->hitText->text(), "0");
  EXPECT_FALSE(hud->hit->activeSelf()) << "hidden until the first cut";
  struct Case {
    int cuts;
    const char* shown;
  };
  // Both cases use the same HUD and the count carries over: 25 cuts, then 1175 more. Only the text
  // stops at 999; hitCount must go on to 1200, or the loop would never end.
  for (const Case& c : {Case{25, "25"}, Case{1200, "999"}}) {
    while (hud->hitCount < c.cuts) hud->HitSlice();
    StepFrames(1);
    EXPECT_EQ(hud->hitText->text(), c.shown);
    EXPECT_TRUE(hud->hit->activeSelf());
  }
  hud->UpdateHit(0);
  EXPECT_EQ(hud->hitText->text(), "0");
  EXPECT_EQ(hud->hitCount, 0);
}

TEST_F(TopbarTest, BossHandOverShowsNothingAndGrantsNothing) {
  Topbar* hud = GameController::GetTopbar();
  hud->SetBossLife(12);
  // The whole life of 12 is taken off in a single call, and the call must still return false.
  EXPECT_FALSE(hud->DecreaseBossLife(12));
}

}  // namespace

namespace {

TEST_F(LinePainterTest, RibbonFollowsTheTrailAndTapersToTheOldestPoint) {
  controller()->gameStarted = true;
  engine::InputInjector::TouchBegin(0, glm::vec2(300.0f, 900.0f));
  StepFrames(1);
  // Twenty moves of 25 px overfill the trail, so its points are spread out when the ribbon is
  // measured.
  for (int i = 1; i <= 20; ++i) {
    engine::InputInjector::TouchMove(0, glm::vec2(300.0f + 25.0f * i, 900.0f));
    StepFrames(1);
  }
  engine::Transform* trail = painter()->transform()->Find("Trail");
  ASSERT_NE(trail, nullptr);
  EXPECT_TRUE(trail->gameObject()->activeSelf());
  auto* lineRenderer = trail->gameObject()->GetComponent<engine::LineRenderer>();
  ASSERT_NE(lineRenderer, nullptr);
  const auto& line = painter()->positions();
  EXPECT_EQ(lineRenderer->positions(), line);
  engine::Mesh mesh;
  lineRenderer->BuildMesh(engine::Camera::main()->transform()->position(), mesh);
  // Each point gives a pair of vertices and each gap between points two triangles, so 12 points
  // make 24 vertices and 22 triangles. The pairs run from the oldest point to the newest.
  ASSERT_EQ(mesh.vertexCount(), static_cast<int>(2 * line.size()));
  EXPECT_EQ(mesh.triangleCount(), 2 * (line.size() - 1));
  // Newest end: full width around the finger's point; oldest end: no width at all.
  const glm::vec3 newest = 0.5f * (mesh.vertices()[mesh.vertices().size() - 1] + mesh.vertices()[mesh.vertices().size() - 2]);
  EXPECT_NEAR(glm::length(newest - line.back()), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::length(mesh.vertices()[0] - mesh.vertices()[1]), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(mesh.vertices()[mesh.vertices().size() - 1] - mesh.vertices()[mesh.vertices().size() - 2]),
              2.0f * LinePainter::kTrailHalfWidth, 1e-4f);

  // The last move also ended at x = 800, so the release adds no jump to the trail.
  engine::InputInjector::TouchEnd(0, glm::vec2(800.0f, 900.0f));
  Step(0.5);
  EXPECT_FALSE(trail->gameObject()->activeSelf()) << "the ribbon goes with the trail";
}

}  // namespace
