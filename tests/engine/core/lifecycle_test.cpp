/*
 * Pins down when the engine calls component callbacks and in what order. Tracer components append
 * each call to one global list, a test steps the engine by hand, and the list is compared with the
 * expected sequence. Since creation, activation and enabling run callbacks at once, several tests
 * clear the list after set-up so that only the frame under study remains. Other tests cover
 * delayed destruction, exceptions in Update and the per-phase component lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/scheduler.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

#include <algorithm>
#include <stdexcept>

namespace {

using engine::GameObject;

// Shared by the tracers of a test, so calls on different objects land in one sequence. The fixture
// clears it before a test starts.
std::vector<std::string> g_trace;

// Writes every lifecycle call into the trace, prefixed with its label.
struct Tracer : engine::Behaviour<Tracer> {
  std::string label;
  explicit Tracer(std::string l = "t") : label(std::move(l)) {}
  void Awake() override { g_trace.push_back(label + ".Awake"); }
  void OnEnable() override { g_trace.push_back(label + ".OnEnable"); }
  void Start() override { g_trace.push_back(label + ".Start"); }
  void FixedUpdate() override { g_trace.push_back(label + ".FixedUpdate"); }
  void Update() override { g_trace.push_back(label + ".Update"); }
  void LateUpdate() override { g_trace.push_back(label + ".LateUpdate"); }
  void OnDisable() override { g_trace.push_back(label + ".OnDisable"); }
  void OnDestroy() override { g_trace.push_back(label + ".OnDestroy"); }
  void OnApplicationPause(bool p) override { g_trace.push_back(label + (p ? ".Pause" : ".Resume")); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_trace.clear(); }
  // GoogleTest builds a new fixture for each test, so this member gives each one its own engine.
  engine::Engine eng;
};

using Trace = std::vector<std::string>;

TEST_F(LifecycleTest, AwakeAndEnableAtOnceStartBeforeFirstUpdate) {
  auto* go = GameObject::Create("a");
  // The object is active, so Awake and OnEnable run before AddComponent returns; Start waits for
  // the next step.
  go->AddComponent<Tracer>("a");
  EXPECT_EQ(g_trace, (Trace{"a.Awake", "a.OnEnable"}));
  g_trace.clear();
  eng.Step(0.02f);  // exactly one fixed step
  EXPECT_EQ(g_trace, (Trace{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveParentDefersAwakeUntilActivation) {
  auto* parent = GameObject::Create("p");
  parent->SetActive(false);
  auto* child = GameObject::Create("c", parent);
  auto* tracer = child->AddComponent<Tracer>("c");
  eng.Step();
  EXPECT_TRUE(g_trace.empty());
  EXPECT_FALSE(tracer->awoken());
  // Activating the parent runs the postponed Awake and OnEnable inside this call, without waiting
  // for a step.
  parent->SetActive(true);
  EXPECT_EQ(g_trace, (Trace{"c.Awake", "c.OnEnable"}));
  parent->SetActive(false);
  EXPECT_EQ(g_trace.back(), "c.OnDisable");
  // activeInHierarchy takes the parents into account, while activeSelf is the child's own flag and
  // is untouched by the parent's change.
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdatesAndStartsOnlyWhenEnabled) {
  engine::Time::SetFixedDeltaTime(10);  // keep fixed steps out of the trace
  auto* go = GameObject::Create("a");
  auto* t = go->AddComponent<Tracer>("a");
  // The component was awake and enabled already, so this call traces OnDisable; the clear below
  // drops those three entries.
  t->SetEnabled(false);
  g_trace.clear();
  eng.Step();
  EXPECT_TRUE(g_trace.empty());
  // OnEnable is traced here at once, and Start follows in the next step, just before the first
  // Update.
  t->SetEnabled(true);
  eng.Step(0.01f);
  EXPECT_EQ(g_trace, (Trace{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
  g_trace.clear();
  t->SetEnabled(false);
  t->SetEnabled(true);
  eng.Step(0.01f);
  // Start ran once only.
  EXPECT_EQ(g_trace, (Trace{"a.OnDisable", "a.OnEnable", "a.Update", "a.LateUpdate"}));
}

// Destroys its victim from Update; the victim may or may not have updated this frame.
struct Killer : engine::Behaviour<Killer> {
  engine::Ref<GameObject> victim;
  void Update() override {
    // The Ref reads as empty once the victim is gone, so later frames do not destroy it again.
    if (victim) engine::Destroy(victim.Get());
  }
};

TEST_F(LifecycleTest, DestroyFromAnotherUpdateTakesEffectAtEndOfFrame) {
  auto* victim = GameObject::Create("v");
  victim->AddComponent<Tracer>("v");
  auto* child = GameObject::Create("vc", victim);
  child->AddComponent<Tracer>("vc");
  auto* killer = GameObject::Create("k")->AddComponent<Killer>();
  killer->victim = victim;
  engine::Ref<GameObject> victimRef(victim), childRef(child);
  g_trace.clear();
  eng.Step(0.01f);
  EXPECT_FALSE(victimRef);
  EXPECT_FALSE(childRef);
  // The victim still had its LateUpdate this frame; then disable and destroy, parent first.
  const Trace tail(g_trace.end() - 4, g_trace.end());
  // The whole subtree is disabled before OnDestroy runs on either object, so an OnDestroy handler
  // here finds parent and child both disabled.
  EXPECT_EQ(tail, (Trace{"v.OnDisable", "vc.OnDisable", "v.OnDestroy", "vc.OnDestroy"}));
  EXPECT_NE(std::find(g_trace.begin(), g_trace.end(), "v.LateUpdate"), g_trace.end());
  g_trace.clear();
  eng.Step(0.01f);
  // The killer writes no trace, so an empty list shows that neither victim received another
  // callback.
  EXPECT_TRUE(g_trace.empty());
  EXPECT_EQ(GameObject::Find("v"), nullptr);
}

TEST_F(LifecycleTest, DestroyedComponentLeavesItsObject) {
  auto* go = GameObject::Create("a");
  auto* t = go->AddComponent<Tracer>("a");
  engine::Ref<Tracer> ref(t);
  engine::Destroy(t);
  eng.Step(0.01f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(go->GetComponent<Tracer>(), nullptr);
  EXPECT_EQ(g_trace.back(), "a.OnDestroy");
}

TEST_F(LifecycleTest, TransformCannotBeDestroyed) {
  auto* go = GameObject::Create("a");
  // The request is ignored: an object keeps its transform for life, and asking to destroy the
  // transform does not destroy the object either.
  engine::Destroy(go->transform());
  eng.Step();
  EXPECT_EQ(go->GetComponent<engine::Transform>(), go->transform());
  EXPECT_FALSE(go->IsDestroyed());
}

TEST_F(LifecycleTest, DelayedDestroyCountsScaledTime) {
  auto* go = GameObject::Create("a");
  engine::Ref<GameObject> ref(go);
  engine::Destroy(go, 0.5f);
  // With a time scale of 0 the two seconds do not count towards the delay. Afterwards 0.4 is short
  // of 0.5, and a further 0.2 brings the total to 0.6.
  engine::Time::SetTimeScale(0);
  eng.StepFor(2.0);
  EXPECT_TRUE(ref);
  engine::Time::SetTimeScale(1);
  eng.StepFor(0.4);
  EXPECT_TRUE(ref);
  eng.StepFor(0.2);
  EXPECT_FALSE(ref);
}

// Adds a sibling component from inside Update.
struct Spawner : engine::Behaviour<Spawner> {
  bool done = false;
  void Update() override {
    if (done) return;
    // Later frames must not add a second tracer, which would change the trace of the second step.
    done = true;
    gameObject()->AddComponent<Tracer>("late");
  }
};

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
  engine::Time::SetFixedDeltaTime(10);
  GameObject::Create("s")->AddComponent<Spawner>();
  eng.Step(0.01f);
  // Awake and OnEnable run inside AddComponent and the new component joins this frame's
  // LateUpdate, but Start and Update wait for the next frame. LateUpdate can therefore run before
  // Start.
  EXPECT_EQ(g_trace, (Trace{"late.Awake", "late.OnEnable", "late.LateUpdate"}));
  g_trace.clear();
  eng.Step(0.01f);
  EXPECT_EQ(g_trace, (Trace{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, FrameRunsItsPhasesInOrder) {
  GameObject::Create("a")->AddComponent<Tracer>("c");
  // This step uses up the tracer's Start, which would otherwise appear in the frame being checked.
  eng.Step(0.02f);
  g_trace.clear();
  using engine::FramePhase;
  for (auto [phase, name] : {std::pair{FramePhase::Input, "Input"}, {FramePhase::EarlyUpdate, "Early"},
                             {FramePhase::FixedUpdate, "Physics"}, {FramePhase::Update, "UpdateHook"},
                             {FramePhase::Routines, "RoutineHook"}, {FramePhase::Tweens, "Tweens"},
                             {FramePhase::LateUpdate, "LateHook"}, {FramePhase::Render, "Render"},
                             {FramePhase::EndOfFrame, "End"}}) {
    // The hook runs long after this loop iteration, so it captures its own copy of the text.
    std::string label = name;
    eng.AddHook(phase, [label] { g_trace.push_back(label); });
  }
  engine::MainThread::Post([] { g_trace.push_back("Posted"); });
  // Even a zero delay does not fire at once; it runs in the routines phase, ahead of that phase's
  // hook.
  engine::Scheduler::Current().Delay(0, engine::TimeKind::Scaled, [] { g_trace.push_back("Delay"); });
  auto* doomed = GameObject::Create("d");
  // The component woke before it was disabled, so it still gets OnDestroy, but no second OnDisable
  // when the object goes.
  doomed->AddComponent<Tracer>("d")->SetEnabled(false);
  engine::Destroy(doomed);
  g_trace.clear();
  eng.Step(0.02f);
  // A phase's hook runs after the component callbacks of the same phase. Pending destruction comes
  // after the LateUpdate hook and before Render, so a destroyed object is gone by the time the
  // frame is drawn.
  EXPECT_EQ(g_trace, (Trace{"Input", "Posted", "Early", "c.FixedUpdate", "Physics", "c.Update", "UpdateHook",
                            "Delay", "RoutineHook", "Tweens", "c.LateUpdate", "LateHook", "d.OnDestroy",
                            "Render", "End"}));
}

TEST_F(LifecycleTest, HostPauseReachesActiveComponentsOnly) {
  GameObject::Create("a")->AddComponent<Tracer>("a");
  auto* off = GameObject::Create("b");
  off->AddComponent<Tracer>("b");
  // Deactivation traces an OnDisable, which the clear below removes; the pause calls must then
  // skip this object.
  off->SetActive(false);
  g_trace.clear();
  eng.SetApplicationPause(true);
  eng.SetApplicationPause(false);
  EXPECT_EQ(g_trace, (Trace{"a.Pause", "a.Resume"}));
}

TEST_F(LifecycleTest, ThrowingUpdateIsLoggedAndOthersStillRun) {
  struct Thrower : engine::Behaviour<Thrower> {
    void Update() override { throw std::runtime_error("boom"); }
  };
  GameObject::Create("x")->AddComponent<Thrower>();
  GameObject::Create("a")->AddComponent<Tracer>("a");
  // The capture has to exist before the step, because the error is logged while the frame runs.
  // The exception itself must not leave Step.
  engine::LogCapture log;
  g_trace.clear();
  eng.Step(0.01f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "boom"));
  EXPECT_NE(std::find(g_trace.begin(), g_trace.end(), "a.Update"), g_trace.end());
}

TEST_F(LifecycleTest, PhaseListsSkipComponentsThatDoNotOverride) {
  struct OnlyLate : engine::Behaviour<OnlyLate> {
    void LateUpdate() override {}
  };
  auto& world = eng.world();
  // The count is taken before the object is added, so the check does not depend on what the list
  // already holds.
  const size_t updates = world.liveComponentCount(engine::World::kUpdateList);
  GameObject::Create("x")->AddComponent<OnlyLate>();
  // The lists are filled by what a class overrides: OnlyLate inherits Update unchanged and so must
  // not enter the update list.
  EXPECT_EQ(world.liveComponentCount(engine::World::kUpdateList), updates);
  EXPECT_EQ(world.liveComponentCount(engine::World::kLateList), 1u);
}

}  // namespace
