// Engine: owns the world, the scheduler, time and the frame loop.
//
// One frame, in order:
//   Input hooks -> posted closures -> EarlyUpdate hooks -> Start
//   -> fixed steps (FixedUpdate, then FixedUpdate hooks such as physics; 50 Hz of scaled time)
//   -> Start -> Update -> Update hooks -> scheduler (delays, routines) -> Routines hooks
//   -> Tweens hooks -> LateUpdate -> LateUpdate hooks -> end-of-frame destruction
//   -> pending scene load -> Render hooks -> end-of-frame routines -> EndOfFrame hooks
//
// Modules outside core (input, physics, tweens, HTTP, audio, renderer) plug in through
// AddHook and GetSubsystem, so core knows none of them.
//
// Tests and bots build an Engine on the virtual clock and Step it; each new Engine is a
// fresh world. Code that runs with no Engine built gets a default one on first use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/time.h"

namespace engine {

class World;
class Scheduler;
struct SceneState;

enum class FramePhase : int {
  Input = 0,
  EarlyUpdate,
  FixedUpdate,
  Update,
  Routines,
  Tweens,
  LateUpdate,
  Render,
  EndOfFrame,
  kCount,
};

// A per-engine service built on first request (tween manager, physics world, input state),
// as T(Engine&); its constructor usually registers its frame hooks and its destructor
// removes them. Subsystems outlive every object of their engine, so OnDestroy handlers may
// still use them; they are destroyed newest first.
class Subsystem {
 public:
  virtual ~Subsystem() = default;
};

struct ScreenState {
  int width = 1080;
  int height = 1920;
  float dpi = 440;
  int sleepTimeout = -2;  // the system's setting
};

class Engine {
 public:
  explicit Engine(ClockKind clock = ClockKind::Virtual);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The running engine (a default virtual-clock one is made if none was built).
  static Engine& Current();
  static bool HasCurrent();

  // Back to a fresh world: objects destroyed (with their callbacks), tasks and subsystems
  // dropped, time, screen and scene state as new. Hooks added by code outside the
  // subsystems stay.
  void Reset();

  // Virtual clock: advances it by dt and runs one frame of that length.
  void Step(float dt = 1.0f / 60.0f);
  // Runs frames of frameDt until `seconds` have passed (the last frame takes the rest).
  void StepFor(double seconds, float frameDt = 1.0f / 60.0f);
  void StepFrames(int frames, float frameDt = 1.0f / 60.0f);
  // Moves real time on without running a frame (the app sat in the background).
  void AdvanceRealTime(double seconds);

  // Real clock: runs one frame as long as the time since the previous one.
  void RunFrame();
  // Runs frames, paced to Time::targetFrameRate, while keepRunning returns true.
  void Run(const std::function<bool()>& keepRunning);

  // Hooks run in their phase in ascending order, then in registration order.
  using HookId = uint64_t;
  HookId AddHook(FramePhase phase, std::function<void()> hook, int order = 0);
  void RemoveHook(HookId id);

  template <class T>
  T& GetSubsystem() {
    const std::type_index key(typeid(T));
    for (auto& entry : subsystems_) {
      if (entry.first == key) return static_cast<T&>(*entry.second);
    }
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    subsystems_.emplace_back(key, std::move(owned));
    return ref;
  }
  template <class T>
  T* FindSubsystem() {
    const std::type_index key(typeid(T));
    for (auto& entry : subsystems_) {
      if (entry.first == key) return static_cast<T*>(entry.second.get());
    }
    return nullptr;
  }

  // Host events, delivered to every active component.
  void SetApplicationFocus(bool hasFocus);
  void SetApplicationPause(bool paused);
  bool isPaused() const { return paused_; }
  bool hasFocus() const { return focused_; }

  World& world() { return *world_; }
  Scheduler& scheduler() { return *scheduler_; }
  TimeState& time() { return time_; }
  ScreenState& screen() { return screen_; }
  SceneState& scenes() { return *scenes_; }
  Clock& clock() { return *clock_; }
  // Null on the real clock.
  VirtualClock* virtualClock() { return clock_->IsVirtual() ? static_cast<VirtualClock*>(clock_.get()) : nullptr; }
  bool inFrame() const { return inFrame_; }

 private:
  void RunFrameWithDelta(double dt);
  void RunHooks(FramePhase phase);
  void DestroySubsystems();

  struct Hook {
    HookId id;
    int order;
    // Shared so that a running hook survives the list growing under it.
    std::shared_ptr<std::function<void()>> fn;
    bool removed = false;
  };

  std::unique_ptr<Clock> clock_;
  TimeState time_;
  ScreenState screen_;
  double lastFrameClock_ = 0;
  double fixedAccumulator_ = 0;
  std::vector<Hook> hooks_[static_cast<int>(FramePhase::kCount)];
  HookId nextHook_ = 1;
  int hookDepth_ = 0;
  bool hooksRemoved_ = false;
  std::vector<std::pair<std::type_index, std::unique_ptr<Subsystem>>> subsystems_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<World> world_;
  std::unique_ptr<SceneState> scenes_;
  bool inFrame_ = false;
  bool paused_ = false;
  bool focused_ = true;
};

}  // namespace engine
