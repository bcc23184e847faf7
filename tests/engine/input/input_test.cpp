/*
 * Queues made-up mouse, touch and key events through InputInjector, advances the engine one frame
 * at a time with Step, and reads the outcome from Input's static queries. Injected events reach
 * those queries during a Step, so a test injects, steps and then checks. A press and its release
 * queued together are spread over two frames, which lets code that polls once per frame see both.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/input/input_injector.h"

namespace {

using engine::Input;
using engine::InputInjector;
using engine::TouchPhase;

class InputTest : public ::testing::Test {
 protected:
  engine::Engine eng;
};

TEST_F(InputTest, TapQueuedBeforeOneFrameIsSeenDownThenUp) {
  InputInjector::Press({10, 20});
  InputInjector::Release({10, 20});
  // This frame takes only the press; the release waits for the next Step. Taking both at once
  // would leave no frame in which the button reads as held.
  eng.Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  eng.Step();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  eng.Step();
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), glm::vec3(10, 20, 0));
}

TEST_F(InputTest, TouchWalksThroughItsPhasesAndDrivesTheMouse) {
  InputInjector::TouchBegin(3, {100, 100});
  eng.Step();
  ASSERT_EQ(Input::touchCount(), 1);
  // GetTouch takes an index into the current touches, not a finger id, so finger 3 is found at
  // index 0.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));

  InputInjector::TouchMove(3, {110, 95});
  InputInjector::TouchMove(3, {120, 90});
  // Both moves are taken in one frame, and the delta spans them: from (100, 100) to (120, 90) is
  // (20, -10).
  eng.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(20, -10));
  EXPECT_EQ(Input::mousePosition(), glm::vec3(120, 90, 0));
  EXPECT_TRUE(Input::GetMouseButton(0));

  eng.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(0, 0));

  InputInjector::TouchEnd(3, {121, 90});
  eng.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // An ended touch stays listed for the one frame that reports Ended, then drops out.
  eng.Step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, CanceledTouchReleasesTheMouseToo) {
  InputInjector::TouchBegin(0, {5, 5});
  InputInjector::TouchCancel(0);
  eng.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  eng.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, OutOfRangeQueriesAreHarmless) {
  EXPECT_FALSE(Input::GetMouseButton(7));
  EXPECT_FALSE(Input::GetMouseButtonDown(-1));
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // default touch, error logged
}

TEST_F(InputTest, OverUIQueryGetsThePointerPosition) {
  EXPECT_FALSE(Input::IsPointerOverUI());
  Input::SetOverUIQuery([](const glm::vec2& at, int) { return at.y > 1000; });
  InputInjector::Move({10, 1500});
  eng.Step();
  EXPECT_TRUE(Input::IsPointerOverUI());
  InputInjector::TouchBegin(1, {10, 10});
  eng.Step();
  // Finger 1 is judged by its own position: y = 10 is under the limit of 1000.
  EXPECT_FALSE(Input::IsPointerOverUI(1));
  EXPECT_FALSE(Input::IsPointerOverUI(9));  // no such finger
}

TEST_F(InputTest, KeysHaveDownHeldUp) {
  InputInjector::KeyDown(engine::KeyCode::Escape);
  InputInjector::KeyUp(engine::KeyCode::Escape);
  eng.Step();
  EXPECT_TRUE(Input::GetKeyDown(engine::KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(engine::KeyCode::Escape));
  eng.Step();
  EXPECT_TRUE(Input::GetKeyUp(engine::KeyCode::Escape));
  EXPECT_FALSE(Input::GetKey(engine::KeyCode::Escape));
}

TEST_F(InputTest, FreshEngineStartsWithNoInput) {
  InputInjector::Press({1, 1});
  eng.Step();
  ASSERT_TRUE(Input::GetMouseButton(0));
  // Input is static, so constructing an engine has to clear the button still held from the
  // previous one.
  engine::Engine fresh;
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(InputInjector::pendingCount(), 0u);
}

}  // namespace
