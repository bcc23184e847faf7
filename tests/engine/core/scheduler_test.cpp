/*
 * Drives a scheduler with engines whose clock is stepped by hand, so delays, repeats, frame tasks
 * and coroutines come due at known times. Tests schedule work that writes to local counters or
 * logs, step some frames, then check what ran. Coroutine tests also count live frames through a
 * probe object, which shows whether stopping a routine destroys its locals. Time scale is set
 * through static calls that act on the current engine, which in tests that build their own is the
 * new one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/routine.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"

namespace {

using engine::Routine;
using engine::Scheduler;
using engine::TimeKind;

class SchedulerTest : public ::testing::Test {
 protected:
  engine::Engine eng;
  Scheduler& sched = eng.scheduler();
};

TEST_F(SchedulerTest, TimeScaleZeroHoldsScaledDelaysOnly) {
  struct Case {
    TimeKind clock;
    bool firesWhilePaused;
  };
  for (Case c : {Case{TimeKind::Scaled, false}, Case{TimeKind::Unscaled, true}, Case{TimeKind::Realtime, true}}) {
    SCOPED_TRACE(static_cast<int>(c.clock));
    engine::Engine fresh;
    bool fired = false;
    fresh.scheduler().Delay(0.5, c.clock, [&] { fired = true; });
    // Scaled time stands still from here: after 0.4 + 0.2 s the two other clocks have passed 0.5
    // s, while the scaled one is still at 0.
    engine::Time::SetTimeScale(0);
    fresh.StepFor(0.4);
    EXPECT_FALSE(fired);
    fresh.StepFor(0.2);
    EXPECT_EQ(fired, c.firesWhilePaused);
    engine::Time::SetTimeScale(1);
    fresh.StepFor(0.6);
    EXPECT_TRUE(fired);
  }
}

TEST_F(SchedulerTest, RealtimeDelayCountsTimeWithoutFrames) {
  bool real = false, unscaled = false;
  sched.Delay(5, TimeKind::Realtime, [&] { real = true; });
  sched.Delay(5, TimeKind::Unscaled, [&] { unscaled = true; });
  // Real time jumps 10 s with no frame. The next step adds 0.01 s, so the realtime delay sees
  // about 10.01 s against its 5, the unscaled one only 0.01 s.
  eng.AdvanceRealTime(10);  // the app sat in the background
  eng.Step(0.01f);
  EXPECT_TRUE(real);
  EXPECT_FALSE(unscaled);
}

TEST_F(SchedulerTest, EveryFrameRunsUntilFalseAndWhenTrueOnce) {
  int frames = 0, fired = 0;
  bool flag = false;
  // Returns true for 1 and 2 and false at 3, which ends the task, so the last two of the five
  // frames leave the count at 3.
  sched.EveryFrame([&] { return ++frames < 3; });
  sched.WhenTrue([&] { return flag; }, [&] { ++fired; });
  eng.StepFrames(5);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(fired, 0);
  flag = true;
  eng.StepFrames(3);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(sched.taskCount(), 0u);
}

TEST_F(SchedulerTest, TasksOfADestroyedOwnerNeverRun) {
  auto* owner = engine::GameObject::Create("panel");
  bool fired = false;
  sched.Delay(0.1, TimeKind::Unscaled, [&] { fired = true; }, owner);
  engine::Destroy(owner);
  eng.StepFor(1);
  EXPECT_FALSE(fired);
}

TEST_F(SchedulerTest, CancelByHandleAndByOwner) {
  auto* owner = engine::GameObject::Create("o");
  int a = 0, b = 0, c = 0;
  auto ha = sched.Delay(0.1, TimeKind::Scaled, [&] { ++a; });
  sched.Repeat(0.1, TimeKind::Scaled, [&] { ++b; }, owner);
  sched.Delay(0.1, TimeKind::Scaled, [&] { ++c; });
  EXPECT_TRUE(sched.IsRunning(ha));
  EXPECT_TRUE(sched.Cancel(ha));
  EXPECT_FALSE(sched.Cancel(ha));
  // Seven steps of 0.05 s reach 0.35 s, past the repeats due at 0.1, 0.2 and 0.3 s. Ending between
  // two due times keeps rounding from changing the count.
  eng.StepFor(0.35, 0.05f);
  EXPECT_EQ(b, 3);
  // The third task has already run at 0.1 s; this call stops the repeat, which would otherwise add
  // about ten runs in the next second.
  sched.CancelOwner(owner);
  eng.StepFor(1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(c, 1);
}

// Counts live coroutine frames: a routine's locals must be destroyed when it stops.
struct FrameProbe {
  int* alive;
  explicit FrameProbe(int* a) : alive(a) { ++*alive; }
  ~FrameProbe() { --*alive; }
};

// The pointers are copied into the coroutine frame, so what they point to must outlive the
// routine. Each wait uses a different clock, and the log entry after it tells which wait has
// ended.
Routine Steps(std::vector<std::string>* log, int* alive) {
  FrameProbe probe(alive);
  log->push_back("start");
  co_await engine::NextFrame{};
  log->push_back("frame");
  co_await engine::WaitForSeconds{0.5};
  log->push_back("scaled");
  co_await engine::WaitForSecondsRealtime{0.5};
  log->push_back("real");
  co_await engine::WaitForUnscaledSeconds{0.5};
  log->push_back("unscaled");
}

TEST_F(SchedulerTest, RoutineWalksThroughItsWaits) {
  std::vector<std::string> log;
  int alive = 0;
  auto handle = sched.Start(Steps(&log, &alive));
  EXPECT_EQ(log, (std::vector<std::string>{"start"})) << "first part runs at once";
  EXPECT_EQ(alive, 1);
  eng.Step(0.1f);
  EXPECT_EQ(log.back(), "frame");
  engine::Time::SetTimeScale(0);
  eng.StepFor(1);
  EXPECT_EQ(log.back(), "frame") << "scaled wait holds at time scale 0";
  engine::Time::SetTimeScale(1);
  // 0.55 s is enough for one 0.5 s wait but not for two, so each of these calls moves the log on
  // by one entry.
  eng.StepFor(0.55);
  EXPECT_EQ(log.back(), "scaled");
  eng.StepFor(0.55);
  EXPECT_EQ(log.back(), "real");
  eng.StepFor(0.55);
  EXPECT_EQ(log.back(), "unscaled");
  EXPECT_FALSE(sched.IsRunning(handle));
  EXPECT_EQ(alive, 0);
}

// Never returns, so the probe's destructor can run only when the suspended frame is destroyed from
// outside. The first tick comes at start, before any wait; three frames later the count is 4.
Routine Forever(int* ticks, int* alive) {
  FrameProbe probe(alive);
  for (;;) {
    ++*ticks;
    co_await engine::NextFrame{};
  }
}

struct Runner : engine::Behaviour<Runner> {};

TEST_F(SchedulerTest, ComponentRoutineStopsWithOwnerOrDeactivation) {
  struct Case {
    const char* name;
    void (*stop)(Runner*);
  };
  const Case cases[] = {
      {"destroy object", [](Runner* r) { engine::Destroy(r->gameObject()); }},
      {"destroy component", [](Runner* r) { engine::Destroy(r); }},
      {"deactivate parent", [](Runner* r) { r->transform()->parent()->gameObject()->SetActive(false); }},
      {"stop all", [](Runner* r) { r->StopAllCoroutines(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine fresh;
    auto* parent = engine::GameObject::Create("parent");
    auto* runner = engine::GameObject::Create("runner", parent)->AddComponent<Runner>();
    int ticks = 0, alive = 0;
    runner->StartCoroutine(Forever(&ticks, &alive));
    fresh.StepFrames(3);
    EXPECT_EQ(ticks, 4);
    c.stop(runner);
    fresh.StepFrames(3);
    // Destroy may take effect only at the end of a frame, so one more tick is allowed, but no
    // more.
    EXPECT_LE(ticks, 5);
    EXPECT_EQ(alive, 0) << "the routine's frame is freed";
  }
}

TEST_F(SchedulerTest, DisabledComponentKeepsItsRoutineUntilTheEngineGoes) {
  // The counters outlive the engine: its teardown still has a routine to free.
  int ticks = 0, alive = 0;
  {
    engine::Engine fresh;
    auto* runner = engine::GameObject::Create("r")->AddComponent<Runner>();
    runner->StartCoroutine(Forever(&ticks, &alive));
    // Disabling the component, unlike deactivating its object, leaves the routine running: 1 tick
    // at start + 2 frames = 3.
    runner->SetEnabled(false);
    fresh.StepFrames(2);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

Routine Child(std::vector<std::string>* log) {
  log->push_back("child start");
  co_await engine::WaitForSeconds{0.2};
  log->push_back("child end");
}

Routine Parent(std::vector<std::string>* log, bool* flag) {
  log->push_back("parent start");
  // Awaiting the child runs it at once up to its first wait; the parent goes on after the child
  // has ended.
  co_await Child(log);
  log->push_back("parent after child");
  co_await engine::WaitUntil{[flag] { return *flag; }};
  log->push_back("parent done");
}

TEST_F(SchedulerTest, NestedRoutineAndConditionWait) {
  std::vector<std::string> log;
  bool flag = false;
  sched.Start(Parent(&log, &flag));
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start"}));
  eng.StepFor(0.3, 0.05f);
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start", "child end", "parent after child"}));
  eng.StepFrames(3);
  EXPECT_EQ(log.size(), 4u);
  flag = true;
  eng.Step();
  EXPECT_EQ(log.back(), "parent done");
}

Routine CancelsItself(Scheduler* s, engine::TaskHandle* self, int* after) {
  // Needed before *self is read: the first part runs inside Start, before the caller has stored
  // the returned handle.
  co_await engine::NextFrame{};
  s->Cancel(*self);
  ++*after;  // the current part still finishes
  co_await engine::NextFrame{};
  ++*after;
}

TEST_F(SchedulerTest, RoutineMayCancelItself) {
  engine::TaskHandle handle;
  int after = 0;
  handle = sched.Start(CancelsItself(&sched, &handle, &after));
  eng.StepFrames(3);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(sched.IsRunning(handle));
}

// Waits a frame first, so the exception is thrown during an engine step and not inside Start.
Routine Throws() {
  co_await engine::NextFrame{};
  throw std::runtime_error("routine broke");
}

TEST_F(SchedulerTest, ThrowingRoutineIsLoggedAndEnds) {
  engine::LogCapture log;
  auto h = sched.Start(Throws());
  eng.StepFrames(2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "routine broke"));
  EXPECT_FALSE(sched.IsRunning(h));
}

TEST_F(SchedulerTest, InactiveObjectCannotStartRoutines) {
  auto* go = engine::GameObject::Create("off");
  auto* runner = go->AddComponent<Runner>();
  go->SetActive(false);
  int ticks = 0, alive = 0;
  engine::LogCapture log;
  EXPECT_FALSE(runner->StartCoroutine(Forever(&ticks, &alive)).valid());
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(alive, 0);
  EXPECT_TRUE(log.Contains("inactive"));
}

}  // namespace

namespace {

engine::Routine EndOfFrameSteps(std::vector<std::string>* log) {
  co_await engine::WaitForEndOfFrame{};
  log->push_back("routine end of frame");
  co_await engine::WaitForEndOfFrame{};
  log->push_back("routine end of next frame");
}

TEST_F(SchedulerTest, EndOfFrameWorkRunsAfterRendering) {
  std::vector<std::string> log;
  eng.AddHook(engine::FramePhase::Render, [&] { log.push_back("render"); });
  eng.AddHook(engine::FramePhase::Update, [&] {
    if (engine::Time::frameCount() != 1) return;
    sched.Start(EndOfFrameSteps(&log));
    sched.AtEndOfFrame([&] { log.push_back("action"); });
  });
  eng.Step();
  // Render comes before the end-of-frame work, which runs in the order it was queued. The
  // routine's second wait is asked for during this phase and so is met one frame later.
  EXPECT_EQ(log, (std::vector<std::string>{"render", "routine end of frame", "action"}));
  eng.Step();
  EXPECT_EQ(log.back(), "routine end of next frame");
  EXPECT_EQ(sched.taskCount(), 0u);
}

}  // namespace
