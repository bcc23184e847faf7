/*
 * Plays tweens and sequences on a real engine and compares positions and callback logs with values
 * worked out from the timeline. Most tests use linear easing, which makes the expected position a
 * plain fraction of the elapsed time. They build a tween, advance the engine with Steps in 0.05 s
 * frames, and look at the transforms between the steps. Covered are placing parts, loops, killing,
 * pausing, delays, rotation, generic values, awaiting from a routine, and targets destroyed
 * midway.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::RotateMode;
using engine::Tweens;

class SequenceTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of declaration, so the engine exists before the two
  // objects below are created.
  engine::Engine eng;
  engine::Transform* a = engine::GameObject::Create("a")->transform();
  engine::Transform* b = engine::GameObject::Create("b")->transform();
  std::vector<std::string> log;
  void Steps(double seconds) { eng.StepFor(seconds, 0.05f); }
};

TEST_F(SequenceTest, AppendJoinInsertIntervalAndCallbacksKeepTheirTimes) {
  // The timeline: a moves in x from 0 to 1 s, b is joined to that start and ends at 0.5 s, the
  // interval runs to 1.5 s where its callback sits, and the move in y ends at 2.5 s. The callback
  // inserted at 0.25 s adds no length, and it fires first although it was added late.
  auto seq = Tweens::Sequence()
                 .Append(Tweens::MoveX(a, 1, 1).SetEase(Ease::Linear))
                 .Join(Tweens::MoveX(b, 2, 0.5f).SetEase(Ease::Linear))
                 .AppendInterval(0.5f)
                 .AppendCallback([&] { log.push_back("after interval"); })
                 .Append(Tweens::MoveY(a, 3, 1).SetEase(Ease::Linear))
                 .InsertCallback(0.25f, [&] { log.push_back("quarter"); })
                 .OnComplete([&] { log.push_back("done"); });
  EXPECT_FLOAT_EQ(seq.Duration(), 2.5f);
  Steps(0.5);
  EXPECT_NEAR(a->position().x, 0.5f, 1e-4);
  EXPECT_NEAR(b->position().x, 2.0f, 1e-4);
  EXPECT_EQ(log, (std::vector<std::string>{"quarter"}));
  Steps(1.0);  // t = 1.5: first move done, interval over
  EXPECT_NEAR(a->position().x, 1.0f, 1e-4);
  EXPECT_NEAR(a->position().y, 0.0f, 1e-4);
  EXPECT_EQ(log.back(), "after interval");
  Steps(0.5);
  EXPECT_NEAR(a->position().y, 1.5f, 1e-4);
  Steps(1.0);
  EXPECT_NEAR(a->position().y, 3.0f, 1e-4);
  EXPECT_EQ(log, (std::vector<std::string>{"quarter", "after interval", "done"}));
  // A finished sequence is dropped by default, so its handle is no longer active.
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, LongFrameStillRunsEveryPartInOrder) {
  Tweens::Sequence()
      .Append(Tweens::MoveX(a, 1, 0.1f))
      .Append(Tweens::MoveX(a, 5, 0.1f))
      .AppendCallback([&] { log.push_back("end"); })
      .SetUpdate(true);
  // The timeline is only 0.2 s long, so both moves start and finish inside this frame. Ending at 5
  // with one "end" shows that no part was skipped or run out of order.
  eng.Step(3.0f);  // one frame past the whole sequence
  EXPECT_FLOAT_EQ(a->position().x, 5.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"end"}));
}

TEST_F(SequenceTest, PartsCaptureTheirStartWhenTheyBegin) {
  a->SetPosition({0, 0, 0});
  Tweens::Sequence().Append(Tweens::MoveX(a, 4, 1).SetEase(Ease::Linear)).Append(Tweens::MoveX(a, 0, 1).SetEase(Ease::Linear));
  // Half of the second move: 4 + (0 - 4) * 0.5 = 2. Had it captured its start when it was built,
  // it would run from 0 to 0 and x would be 0 here.
  Steps(1.5);
  EXPECT_NEAR(a->position().x, 2.0f, 1e-4) << "second part runs from 4, not from 0";
}

TEST_F(SequenceTest, RestartLoopsRewindPartsAndYoyoPlaysBack) {
  int steps = 0, completes = 0;
  Tweens::Sequence()
      .Append(Tweens::MoveX(a, 1, 1).SetEase(Ease::Linear))
      .SetLoops(3, LoopType::Restart)
      .OnStepComplete([&] { ++steps; })
      .OnComplete([&] { ++completes; });
  // 1.5 s is the middle of the second loop: x was put back to 0 and has reached 0.5, with one loop
  // finished.
  Steps(1.5);
  EXPECT_NEAR(a->position().x, 0.5f, 1e-4);
  EXPECT_EQ(steps, 1);
  // The last loop ends at 3 s. It counts as a step too, so there are three step callbacks but a
  // single completion, and x stays at the end value.
  Steps(2.0);
  EXPECT_FLOAT_EQ(a->position().x, 1.0f);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(completes, 1);

  Tweens::MoveX(b, 2, 1).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
  // Halfway through the second loop, which plays backwards from 2 to 0, hence 1. At 2 s it is back
  // at its start.
  Steps(1.5);
  EXPECT_NEAR(b->position().x, 1.0f, 1e-4);
  Steps(0.5);
  EXPECT_NEAR(b->position().x, 0.0f, 1e-4);
}

TEST_F(SequenceTest, InfiniteAndIncrementalLoops) {
  // Each incremental loop begins where the previous one ended, so x keeps growing by 1 a second
  // instead of jumping back to 0.
  Tweens::MoveX(a, 1, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
  Steps(2.5);
  EXPECT_NEAR(a->position().x, 2.5f, 1e-3);
  auto forever = Tweens::MoveX(b, 1, 0.5f).SetEase(Ease::Linear).SetLoops(-1);
  Steps(10);
  EXPECT_TRUE(forever.IsPlaying());
  forever.Complete();  // nothing to jump to
  EXPECT_TRUE(forever.IsActive());
}

TEST_F(SequenceTest, KillByTargetIdOrAllWithAndWithoutCompleting) {
  auto c = engine::GameObject::Create("c")->transform();
  int completed = 0;
  Tweens::MoveX(a, 10, 1).OnComplete([&] { ++completed; });
  Tweens::MoveX(b, 10, 1).SetId("hud");
  Tweens::MoveX(c, 10, 1);
  Steps(0.1);
  // The kill functions return how many tweens they stopped. Passing true completes the tween
  // first, which also runs its OnComplete.
  EXPECT_EQ(Tweens::Kill(a, true), 1);
  EXPECT_FLOAT_EQ(a->position().x, 10.0f) << "killed with completion jumps to the end";
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Tweens::KillById("hud"), 1);
  const float bx = b->position().x;
  Steps(1);
  EXPECT_FLOAT_EQ(b->position().x, bx) << "killed in place";
  EXPECT_TRUE(Tweens::IsTweening(c) || c->position().x == 10.0f);
  // The tween on c lasts 1 s and has had 1.1 s by now, so this new one is the only tween left for
  // KillAll to count.
  Tweens::MoveX(a, 0, 1);
  EXPECT_EQ(Tweens::KillAll(), 1);
  EXPECT_EQ(Tweens::TotalActiveTweens(), 0u);
}

TEST_F(SequenceTest, PausePlayRestartAndRewind) {
  // With auto-kill off the tween outlives its end, which is what allows the Restart after
  // completion further down.
  auto t = Tweens::MoveX(a, 1, 1).SetEase(Ease::Linear).SetAutoKill(false);
  Steps(0.5);
  t.Pause();
  // Paused time is lost, not caught up: x is still 0.5 after this second, and the remaining half
  // plays after Play.
  Steps(1);
  EXPECT_NEAR(a->position().x, 0.5f, 1e-4);
  t.Play();
  Steps(1);
  EXPECT_FLOAT_EQ(a->position().x, 1.0f);
  EXPECT_TRUE(t.IsComplete());
  EXPECT_TRUE(t.IsActive()) << "auto-kill off keeps it";
  t.Restart();
  Steps(0.25);
  EXPECT_NEAR(a->position().x, 0.25f, 1e-4);
  // Unlike Restart, Rewind goes back to the start and stays there without playing.
  t.Rewind();
  EXPECT_FLOAT_EQ(a->position().x, 0.0f);
  EXPECT_FALSE(t.IsPlaying());
  t.Kill();
  t.Restart();  // harmless on a killed tween
  EXPECT_FALSE(t.IsActive());
}

TEST_F(SequenceTest, DelayAndDelayedCallRespectTheirClocks) {
  Tweens::MoveX(a, 1, 1).SetEase(Ease::Linear).SetDelay(0.5f);
  bool called = false;
  Tweens::DelayedCall(0.3f, [&] { called = true; });  // unscaled by default
  engine::Time::SetTimeScale(0);
  // With the time scale at 0 the delayed call still fires at 0.3 s, while neither the move nor its
  // delay makes any progress.
  Steps(0.5);
  EXPECT_TRUE(called);
  EXPECT_FLOAT_EQ(a->position().x, 0.0f);
  engine::Time::SetTimeScale(1);
  // Of this second, the first half uses up the delay, which had not begun to count, and the second
  // half moves x to 0.5.
  Steps(1.0);
  EXPECT_NEAR(a->position().x, 0.5f, 1e-4);
}

TEST_F(SequenceTest, RotateBeyond360SpinsWholeTurns) {
  int turnsSeen = 0;
  float lastY = 0;
  // At 720 degrees a second each 0.05 s frame turns by 36 degrees, so a drop of more than 180 in
  // the reported angle can only be a wrap.
  auto t = Tweens::Rotate(a, {0, 720, 0}, 1, RotateMode::FastBeyond360).SetEase(Ease::Linear).OnUpdate([&] {
    const float y = a->eulerAngles().y;
    if (y + 180 < lastY) ++turnsSeen;  // wrapped past 360
    lastY = y;
  });
  Steps(0.25);
  EXPECT_NEAR(a->eulerAngles().y, 180.0f, 0.1f);
  Steps(1);
  EXPECT_EQ(turnsSeen, 2);  // wraps at 360 and again on landing at 720 (= 0): two whole turns
  // A quaternion and its negative describe the same rotation, so the absolute dot product is 1
  // whenever the object is back at its starting pose.
  EXPECT_NEAR(std::abs(glm::dot(a->rotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-4);

  // The fast mode takes the short way: 350 degrees is 10 degrees backwards.
  Tweens::Rotate(b, {0, 350, 0}, 1, RotateMode::Fast).SetEase(Ease::Linear);
  Steps(0.5);
  EXPECT_NEAR(b->eulerAngles().y, 355.0f, 0.1f);
}

TEST_F(SequenceTest, GenericToFromFadeAndColour) {
  struct Sprite : engine::Behaviour<Sprite> {
    glm::vec4 color{1, 1, 1, 1};
  };
  // The tweens below reach the colour through a raw pointer in their lambdas, so they must not run
  // once this component is destroyed.
  auto* sprite = a->gameObject()->AddComponent<Sprite>();
  Tweens::Fade(sprite, [sprite] { return sprite->color; }, [sprite](const glm::vec4& c) { sprite->color = c; }, 0, 1)
      .SetEase(Ease::Linear);
  Steps(0.5);
  EXPECT_NEAR(sprite->color.a, 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(sprite->color.r, 1.0f);
  float value = 5;
  // The value read now, 5, becomes the end and the given 0 the start, so halfway it is 2.5. The
  // null target means that no object's life limits this tween; it simply runs out during the later
  // steps.
  Tweens::From<float>(nullptr, [&] { return value; }, [&](const float& v) { value = v; }, 0.0f, 1).SetEase(Ease::Linear);
  EXPECT_FLOAT_EQ(value, 0.0f) << "From jumps to the start value at once";
  Steps(0.5);
  EXPECT_NEAR(value, 2.5f, 1e-4);
  // A dead target stops a generic tween too.
  Tweens::Color(sprite, [sprite] { return sprite->color; }, [sprite](const glm::vec4& c) { sprite->color = c; },
                glm::vec4(0, 0, 0, 1), 1);
  engine::Destroy(sprite);
  Steps(1);
  EXPECT_EQ(Tweens::TotalActiveTweens(), 0u);
}

// The arguments are pointers copied into the coroutine's own frame, so they stay valid across the
// co_await for as long as the test's objects live.
engine::Routine AwaitTween(engine::Transform* t, std::vector<std::string>* log) {
  co_await Tweens::MoveX(t, 1, 0.5f).WaitForCompletion();
  log->push_back("moved");
}

TEST_F(SequenceTest, RoutineCanAwaitATween) {
  eng.scheduler().Start(AwaitTween(a, &log));
  // The move takes 0.5 s: at 0.4 s the routine is still suspended, and by 0.7 s it has resumed and
  // logged.
  Steps(0.4);
  EXPECT_TRUE(log.empty());
  Steps(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"moved"}));
}

TEST_F(SequenceTest, PartOfASequenceIgnoresDirectControlAndCannotJoinTwice) {
  auto part = Tweens::MoveX(a, 1, 1).SetEase(Ease::Linear);
  auto seq = Tweens::Sequence().Append(part);
  // Once appended, the part belongs to the sequence, and its old handle can neither pause nor kill
  // it: x still reaches 0.5.
  part.Pause();
  part.Kill();
  Steps(0.5);
  EXPECT_NEAR(a->position().x, 0.5f, 1e-4);
  // Capturing must begin before the second Append, because the refusal is reported only through
  // the log.
  engine::LogCapture capture;
  Tweens::Sequence().Append(part);
  EXPECT_TRUE(capture.Contains("already runs elsewhere"));
  // A destroyed target in any part ends the whole sequence quietly.
  bool done = false;
  seq.OnComplete([&] { done = true; });
  engine::Destroy(a->gameObject());
  Steps(1);
  EXPECT_FALSE(done);
  EXPECT_FALSE(seq.IsActive());
}

}  // namespace

namespace {

TEST_F(SequenceTest, RestartingASequenceHalfWayFiresNothingAhead) {
  auto seq = Tweens::Sequence()
                 .Append(Tweens::MoveX(a, 1, 1).SetEase(Ease::Linear))
                 .AppendCallback([&] { log.push_back("middle"); })
                 .Append(Tweens::MoveX(a, 3, 1).SetEase(Ease::Linear))
                 .SetAutoKill(false);
  Steps(0.5);
  // The callback sits at 1 s and the restart happens at 0.5 s, so jumping back must not pass over
  // it. It then fires once in the 1.5 s that follow, and x is halfway from 1 to 3.
  seq.Restart();
  EXPECT_TRUE(log.empty()) << "the callback ahead of the restart point must not fire";
  EXPECT_FLOAT_EQ(a->position().x, 0.0f);
  Steps(1.5);
  EXPECT_EQ(log, (std::vector<std::string>{"middle"}));
  EXPECT_NEAR(a->position().x, 2.0f, 1e-4);
}

}  // namespace

namespace {

TEST_F(SequenceTest, SpinnerTurnsBeyond360ForeverWhileTheGameIsPaused) {
  Tweens::LocalRotate(a, {0, 0, -360}, 2, RotateMode::FastBeyond360)
      .SetEase(Ease::Linear)
      .SetLoops(-1)
      .SetUpdate(true);
  engine::Time::SetTimeScale(0);
  // A full turn of -360 degrees takes 2 s, so each 0.5 s step adds -90, which reads back as 270,
  // then 180, then 90.
  const float expected[] = {270, 180, 90};  // -90, -180, -270 as stored angles
  for (float z : expected) {
    Steps(0.5);
    EXPECT_NEAR(a->localEulerAngles().z, z, 0.05f);
  }
  Steps(0.5);  // 2 s: a whole turn, and it starts over
  // Now 2.5 s in, a quarter into the second loop, so the angle matches the first check again.
  Steps(0.5);
  EXPECT_NEAR(a->localEulerAngles().z, 270, 0.05f);
  EXPECT_TRUE(Tweens::IsTweening(a));
}

}  // namespace
