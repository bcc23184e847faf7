/*
 * Checks single tweens on one moving object: the course of a move, the default easing, scaled
 * against unscaled time, and what happens to callbacks when the target dies. Each test starts a
 * tween, steps the engine, and then reads the position or the flags set by callbacks. The closing
 * test uses sequences that hold nothing but a callback as delayed calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Tweens;

class TweenTest : public ::testing::Test {
 protected:
  engine::Engine eng;
  engine::GameObject* go = engine::GameObject::Create("mover");
  engine::Transform* t = go->transform();

  // Steps in exact 0.1 s frames so that expected values are plain arithmetic.
  void StepSeconds(double seconds) { eng.StepFor(seconds, 0.1f); }
};

TEST_F(TweenTest, LinearMoveReachesEndAndCompletesOnce) {
  int completed = 0;
  Tweens::Move(t, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  eng.Step(0.1f);  // the frame the tween was made in does not count
  EXPECT_FLOAT_EQ(t->position().x, 1.0f);
  StepSeconds(0.4);
  EXPECT_NEAR(t->position().x, 5.0f, 1e-4);
  // Runs far past the end on purpose: x must stop at exactly 10, and completion must not be
  // reported again in the extra frames.
  StepSeconds(2.0);
  EXPECT_FLOAT_EQ(t->position().x, 10.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Tweens::TotalActiveTweens(), 0u);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  Tweens::MoveX(t, 1.0f, 1.0f);
  // Linear easing would give 0.25 here, so the result shows which curve applies when none is set.
  eng.Step(0.25f);
  EXPECT_NEAR(t->position().x, 0.4375f, 1e-5);  // 1 - (1 - 0.25)^2
}

TEST_F(TweenTest, TimeScaleZeroStopsScaledButNotUnscaled) {
  auto* other = engine::GameObject::Create("ui")->transform();
  Tweens::MoveX(t, 1.0f, 1.0f).SetEase(Ease::Linear);
  Tweens::MoveX(other, 1.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  // The scale changes after both tweens were made, so it acts on tweens already running.
  engine::Time::SetTimeScale(0);
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(t->position().x, 0.0f);
  EXPECT_NEAR(other->position().x, 0.6f, 1e-4);
}

TEST_F(TweenTest, DestroyedTargetStopsSilently) {
  bool completed = false, killed = false;
  Tweens::MoveX(t, 1.0f, 0.5f).OnComplete([&] { completed = true; }).OnKill([&] { killed = true; });
  eng.Step(0.1f);
  engine::Destroy(go);
  StepSeconds(1.0);
  EXPECT_FALSE(completed);
  // A target's death is not a kill: OnKill stays silent as well, and the tween just disappears
  // from the count.
  EXPECT_FALSE(killed);
  EXPECT_EQ(Tweens::TotalActiveTweens(), 0u);
}

}  // namespace

namespace {

TEST_F(TweenTest, CompletingATweenWhoseTargetJustDiedTouchesNothing) {
  bool completed = false;
  auto tween = Tweens::MoveX(t, 5, 1).OnComplete([&] { completed = true; });
  engine::DestroyImmediate(go);  // gone before the tween ever ran
  // No frame has run since the target died, so Complete and Kill must notice the dead target by
  // themselves, without help from an update.
  tween.Complete();
  tween.Kill(true);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(tween.IsActive());
}

}  // namespace

namespace {

TEST_F(TweenTest, DelayedCallbackSequenceRunsOnUnscaledTimeUnlessKilled) {
  int ran = 0, killedRan = 0;
  Tweens::Sequence().AppendCallback([&] { ++ran; }).SetDelay(0.5f).SetUpdate(true);
  Tweens::Sequence().AppendCallback([&] { ++killedRan; }).SetDelay(0.5f).SetUpdate(true);
  engine::Time::SetTimeScale(0);
  // The sequences have no length of their own, so the callback runs as soon as the 0.5 s delay is
  // over: not at 0.4 s, but by 0.6 s.
  StepSeconds(0.4);
  EXPECT_EQ(ran, 0);
  StepSeconds(0.2);
  EXPECT_EQ(ran, 1);
  // The single run counted in killedRan comes from the second sequence above, which was left to
  // finish. This third one is killed at once and must not raise the count to 2.
  Tweens::Sequence().AppendCallback([&] { ++killedRan; }).SetDelay(0.5f).SetUpdate(true);
  Tweens::KillAll();
  StepSeconds(1);
  EXPECT_EQ(ran, 1) << "ran once only";
  EXPECT_EQ(killedRan, 1) << "the one killed before its delay never ran";
}

}  // namespace
