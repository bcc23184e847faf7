/*
 * Steps engines by chosen frame lengths and checks the static Time values that result, then covers
 * closures posted to the main thread, frame hooks and which engine is current. Time and GameObject
 * calls act on the current engine, which is the newest one in these tests. One test runs the real
 * clock, where only bounds on time can be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"

namespace {

using engine::Time;

class TimeTest : public ::testing::Test {
 protected:
  engine::Engine eng;
};

TEST_F(TimeTest, ScaledUnscaledAndCappedFrameTimes) {
  eng.Step(0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.1f);
  Time::SetTimeScale(0.5f);
  eng.Step(0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
  // 0.1 + 0.1 x 0.5 = 0.15 s of game time against 0.2 s unscaled.
  EXPECT_NEAR(Time::time(), 0.15f, 1e-6);
  EXPECT_NEAR(Time::unscaledTime(), 0.2f, 1e-6);
  // A stall is capped for game time but not for unscaled time.
  Time::SetTimeScale(1);
  eng.Step(2.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), Time::maximumDeltaTime());
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 2.0f);
  EXPECT_EQ(Time::frameCount(), 3);
  // Real time adds up whole frames, stall included: 0.1 + 0.1 + 2.0.
  EXPECT_NEAR(Time::realtimeSinceStartup(), 2.2f, 1e-5);
}

TEST_F(TimeTest, NegativeTimeScaleIsRefused) {
  Time::SetTimeScale(-1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

struct FixedCounter : engine::Behaviour<FixedCounter> {
  int steps = 0;
  float seenDelta = 0;
  void FixedUpdate() override {
    ++steps;
    // Inside a fixed step deltaTime gives the fixed step length, 0.02 s, not the frame's 1/60 s.
    seenDelta = Time::deltaTime();
  }
};

TEST_F(TimeTest, FixedStepsFollowScaledTimeAt50Hz) {
  auto* c = engine::GameObject::Create("f")->AddComponent<FixedCounter>();
  eng.StepFor(1.0, 1.0f / 60.0f);
  EXPECT_EQ(c->steps, 50);
  EXPECT_FLOAT_EQ(c->seenDelta, 0.02f);
  Time::SetTimeScale(0);
  eng.StepFor(1.0);
  EXPECT_EQ(c->steps, 50);
  Time::SetTimeScale(2);
  // 0.5 s at scale 2 is 1 s of game time, so 50 more steps: ten frames of 0.1 scaled seconds, five
  // steps each.
  eng.StepFor(0.5, 0.05f);
  EXPECT_EQ(c->steps, 100);
}

TEST_F(TimeTest, StepForLandsExactlyOnTheRequestedTime) {
  eng.StepFor(1.0, 0.3f);  // 0.3 + 0.3 + 0.3 + 0.1
  EXPECT_EQ(Time::frameCount(), 4);
  EXPECT_NEAR(Time::unscaledTimeAsDouble(), 1.0, 1e-6);
}

TEST_F(TimeTest, PostedClosuresRunOnTheMainThreadNextFrame) {
  std::atomic<int> ran{0};
  // Needs no lock although four threads post: the closures that write to it run only in Step, on
  // this thread.
  std::vector<bool> onMain;
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&] {
      for (int j = 0; j < 100; ++j) {
        engine::MainThread::Post([&] {
          onMain.push_back(engine::MainThread::IsMainThread());
          ++ran;
        });
      }
    });
  }
  // Joining first makes sure all 4 x 100 closures are queued before the step.
  for (auto& w : workers) w.join();
  EXPECT_EQ(ran.load(), 0) << "nothing runs before a frame";
  eng.Step();
  EXPECT_EQ(ran.load(), 400);
  EXPECT_TRUE(std::all_of(onMain.begin(), onMain.end(), [](bool b) { return b; }));
}

TEST_F(TimeTest, ClosurePostedWhileDrainingWaitsAFrame) {
  int outer = 0, inner = 0;
  engine::MainThread::Post([&] {
    ++outer;
    engine::MainThread::Post([&] { ++inner; });
  });
  eng.Step();
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(inner, 0);
  eng.Step();
  EXPECT_EQ(inner, 1);
}

TEST_F(TimeTest, NewEngineIsAFreshWorld) {
  engine::GameObject::Create("old");
  Time::SetTimeScale(0);
  eng.StepFrames(2);
  engine::Engine fresh;
  EXPECT_EQ(engine::GameObject::Find("old"), nullptr);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(Time::frameCount(), 0);
}

}  // namespace

namespace {

TEST(RealClockTest, RunLoopsUntilToldToStopAndMeasuresFrames) {
  engine::Engine eng(engine::ClockKind::Real);
  EXPECT_EQ(eng.virtualClock(), nullptr);
  engine::Time::SetTargetFrameRate(0);  // unpaced: no sleeping in tests
  int frames = 0;
  eng.AddHook(engine::FramePhase::EndOfFrame, [&] { ++frames; });
  eng.Run([&] { return frames < 5; });
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(engine::Time::frameCount(), 5);
  EXPECT_GE(engine::Time::unscaledDeltaTime(), 0.0f);
  EXPECT_GE(engine::Time::realtimeSinceStartupAsDouble(), engine::Time::unscaledTimeAsDouble());
}

TEST(HookTest, HooksRunByOrderAndMayRemoveThemselves) {
  engine::Engine eng;
  std::vector<int> seen;
  // Captured by reference, because the id is known only after AddHook returns; the hook first
  // reads it in Step.
  engine::Engine::HookId self = 0;
  eng.AddHook(engine::FramePhase::Update, [&] { seen.push_back(2); }, 5);
  self = eng.AddHook(engine::FramePhase::Update, [&] {
    seen.push_back(1);
    eng.RemoveHook(self);
    eng.AddHook(engine::FramePhase::Update, [&] { seen.push_back(3); }, 9);
  }, -1);
  eng.Step();
  // The lower order runs first, though it was added later. The hook added during the phase waits
  // for the next frame, even though its order 9 comes after both others.
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  seen.clear();
  eng.Step();
  EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

}  // namespace

namespace {

TEST(EngineStackTest, EnginesMayEndInAnyOrder) {
  auto outer = std::make_unique<engine::Engine>();
  engine::GameObject::Create("outer");
  auto inner = std::make_unique<engine::Engine>();
  EXPECT_EQ(&engine::Engine::Current(), inner.get());
  EXPECT_EQ(engine::GameObject::Find("outer"), nullptr);
  // Ending an engine that isn't current must leave the current one in place.
  outer.reset();  // the older one ends first
  EXPECT_EQ(&engine::Engine::Current(), inner.get());
  engine::GameObject::Create("inner");
  inner->Step();
  EXPECT_NE(engine::GameObject::Find("inner"), nullptr);
  inner.reset();
  EXPECT_EQ(engine::GameObject::Find("inner"), nullptr) << "a default engine takes over, empty";
}

}  // namespace
