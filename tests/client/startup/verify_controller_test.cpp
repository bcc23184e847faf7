// The slider puzzle: a release within 0.01 of the target solves it, a wrong one resets after
// a second of real time, and the time limit ends it once.
#include "client/startup/verify_controller.h"
#include "client/startup/verify_slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input_injector.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace {

using Verify::VerifyController;

// With the time scale at zero, a timer running on game time would never fire, so the timing tests
// pass only if the puzzle counts real time. Outcomes are collected in order, which lets a test see
// a second, unwanted report.
class VerifyControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Screen::SetResolution(1080, 1920);
    engine::Time::SetTimeScale(0);  // the game stands still under the puzzle
  }

  // Shows a puzzle and runs its first frame.
  VerifyController* Show(float x, float y = 0.5f, float seconds = 30.0f) {
    // The 0.05 s stepped below already counts towards the time limit.
    VerifyController::Verify(x, y, seconds, [this](bool solved) { results.push_back(solved); });
    VerifyController* puzzle = VerifyController::Instance();
    engine.StepFor(0.05);
    return puzzle;
  }
  // Skips the input system: sets the slider, then calls the handler that decides the attempt, as
  // if the finger had let go there.
  void Release(VerifyController* puzzle, float at) {
    puzzle->slider->SetValue(at);
    puzzle->onDragEnded();
  }

  engine::Engine engine{engine::ClockKind::Virtual};
  std::vector<bool> results;
};

TEST_F(VerifyControllerTest, TheLayoutGivesThePuzzleItsPartsAndTravel) {
  VerifyController* puzzle = Show(0.5f);
  ASSERT_NE(puzzle, nullptr);
  ASSERT_TRUE(puzzle->slider && puzzle->holeAnchor && puzzle->holeImg && puzzle->sliderResultBg && puzzle->mask);
  EXPECT_GT(puzzle->width, 0.0f);
  EXPECT_GT(puzzle->height, 0.0f);
  EXPECT_FALSE(puzzle->mask->activeSelf());
  // The hole sits at the target; the piece starts at the left end.
  EXPECT_FLOAT_EQ(puzzle->holeImg->transform()->localPosition().x, 0.0f);
  // The piece's x is (value - 0.5) * width: value 0 gives -0.5 of the width, and 0.75 gives 0.25.
  EXPECT_FLOAT_EQ(puzzle->holeAnchor->transform()->localPosition().x, -0.5f * puzzle->width);
  puzzle->slider->SetValue(0.75f);
  EXPECT_FLOAT_EQ(puzzle->holeAnchor->transform()->localPosition().x, 0.25f * puzzle->width);
}

TEST_F(VerifyControllerTest, AReleaseWithinTheToleranceSolvesIt) {
  VerifyController* puzzle = Show(0.5f);
  // Off by 0.005, inside the tolerance of 0.01.
  Release(puzzle, 0.505f);
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_FALSE(puzzle->gameObject()->activeSelf());
  EXPECT_EQ(puzzle->sliderResultBg->color(), puzzle->rightColor);
  // Well past the 30 s limit; a timer still running would add a false to the results.
  engine.StepFor(40.0);
  EXPECT_EQ(results, std::vector<bool>{true}) << "a solved puzzle has no time limit left";
}

TEST_F(VerifyControllerTest, AWrongReleaseShowsTheErrorAndResetsAfterOneSecond) {
  VerifyController* puzzle = Show(0.5f);
  // Off by 0.02, twice the tolerance. A miss reports nothing to the callback, since only a
  // solution or the time limit ends the puzzle.
  Release(puzzle, 0.52f);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(puzzle->sliderResultBg->color(), puzzle->errorColor);
  EXPECT_TRUE(puzzle->mask->activeSelf());
  // At 0.9 s the wrong position must still be on show; the next 0.2 s make 1.1 s and pass the
  // reset.
  engine.StepFor(0.9);
  EXPECT_FLOAT_EQ(puzzle->slider->value(), 0.52f);
  engine.StepFor(0.2);
  EXPECT_FLOAT_EQ(puzzle->slider->value(), 0.0f);
  EXPECT_FLOAT_EQ(puzzle->anchorProgressX, 0.0f);
  EXPECT_FALSE(puzzle->mask->activeSelf());
  EXPECT_EQ(puzzle->sliderResultBg->color(), puzzle->normalColor);
  Release(puzzle, 0.5f);  // attempts are unlimited
  EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(VerifyControllerTest, TheTimeLimitEndsThePuzzleOnce) {
  VerifyController* puzzle = Show(0.3f);
  // With the 0.05 s from Show this makes 29.85 s, just short of the limit; the next 0.3 s reach
  // 30.15 s.
  engine.StepFor(29.8);
  EXPECT_TRUE(results.empty());
  engine.StepFor(0.3);
  EXPECT_EQ(results, std::vector<bool>{false});
  EXPECT_FALSE(puzzle->gameObject()->activeSelf());
  // Another full limit goes by, to show that the timer does not start again or report twice.
  engine.StepFor(30.0);
  EXPECT_EQ(results, std::vector<bool>{false});
}

TEST_F(VerifyControllerTest, ANewPuzzleIsNotResetByThePreviousOnesPendingRetry) {
  VerifyController* puzzle = Show(0.5f);
  Release(puzzle, 0.9f);  // wrong: a reset is due in one second
  engine.StepFor(0.5);
  // The pointer from the first Show is used again below, so the test relies on the second puzzle
  // running in the same controller. That is why an old reset could reach it.
  Show(0.7f);
  puzzle->slider->SetValue(0.4f);  // the player is halfway along the new puzzle
  // 0.5 + 0.05 + 0.7 = 1.25 s since the wrong release, so the old reset would have fired by now
  // and put the slider back to 0.
  engine.StepFor(0.7);
  EXPECT_FLOAT_EQ(puzzle->slider->value(), 0.4f);
  EXPECT_FLOAT_EQ(puzzle->anchorTargetX, 0.7f);
  Release(puzzle, 0.7f);
  EXPECT_EQ(results, std::vector<bool>{true});
}

}  // namespace

namespace {

TEST_F(VerifyControllerTest, AFingerDraggingThePieceHomeSolvesIt) {
  VerifyController* puzzle = Show(0.6f);
  // The handle moves within its parent's rectangle, so a fraction of that width is a slider value:
  // 0.6 of the way across is the target 0.6.
  engine::RectTransform* area = puzzle->slider->handleRect()->parentRect();
  const engine::Rect r = area->worldRect();
  const float y = r.center().y;
  engine::InputInjector::Press({r.x + 0.1f * r.width, y});
  // Each injected event gets a frame of its own, so that press, move and release are handled one
  // after another.
  engine.Step();
  EXPECT_FALSE(puzzle->sliderTips->activeSelf());
  engine::InputInjector::Move({r.x + 0.6f * r.width, y});
  engine.Step();
  EXPECT_TRUE(results.empty()) << "nothing is decided before the finger lets go";
  engine::InputInjector::Release({r.x + 0.6f * r.width, y});
  engine.Step();
  EXPECT_EQ(results, std::vector<bool>{true});
}

}  // namespace
