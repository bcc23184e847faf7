#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scheduler.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// Engines stack up (a test may build one inside another); the newest is current, except
// while one of them runs a frame, resets or tears down, when that one is.
std::vector<Engine*> g_engines;
Engine* g_active = nullptr;
// Made on first use when nothing else was built; replaced by the first Engine built. Never
// freed at exit: static teardown order would let it outlive the logger its objects use.
Engine* g_default = nullptr;

}  // namespace

Engine::Engine(ClockKind clock) {
  if (g_default != nullptr && g_engines.size() == 1 && g_engines.back() == g_default) {
    Engine* old = g_default;
    g_default = nullptr;
    delete old;
  }
  g_engines.push_back(this);
  if (clock == ClockKind::Virtual) {
    clock_ = std::make_unique<VirtualClock>();
  } else {
    clock_ = std::make_unique<RealClock>();
  }
  lastFrameClock_ = clock_->Now();
  scheduler_ = std::make_unique<Scheduler>();
  world_ = std::make_unique<World>(*scheduler_);
  scenes_ = std::make_unique<SceneState>();
  MainThread::BindToCurrentThread();
  MainThread::Clear();
}

Engine::~Engine() {
  // Objects go first, while the subsystems their OnDestroy may call are still there.
  Engine* previous = g_active;
  g_active = this;
  world_->DestroyEverything();
  scheduler_->CancelAll();
  DestroySubsystems();
  world_.reset();
  scheduler_.reset();
  MainThread::Clear();
  g_active = previous == this ? nullptr : previous;
  std::erase(g_engines, this);
}

Engine& Engine::Current() {
  if (g_active != nullptr) return *g_active;
  if (g_engines.empty()) g_default = new Engine(ClockKind::Virtual);
  return *g_engines.back();
}

bool Engine::HasCurrent() { return g_active != nullptr || !g_engines.empty(); }

void Engine::DestroySubsystems() {
  // Newest first; each is taken out of the list before it dies, so a destructor that asks
  // for another subsystem never sees the list move under it.
  while (!subsystems_.empty()) {
    std::unique_ptr<Subsystem> last = std::move(subsystems_.back().second);
    subsystems_.pop_back();
    last.reset();
  }
}

void Engine::Reset() {
  if (inFrame_) {
    Log::Error("Engine::Reset inside a frame; ignored");
    return;
  }
  Engine* previous = g_active;
  g_active = this;
  world_->DestroyEverything();
  scheduler_->CancelAll();
  DestroySubsystems();
  world_ = std::make_unique<World>(*scheduler_);
  *scenes_ = SceneState{};
  time_ = TimeState{};
  screen_ = ScreenState{};
  fixedAccumulator_ = 0;
  paused_ = false;
  focused_ = true;
  if (clock_->IsVirtual()) clock_ = std::make_unique<VirtualClock>();
  lastFrameClock_ = clock_->Now();
  MainThread::Clear();
  g_active = previous;
}

void Engine::Step(float dt) {
  if (dt < 0) dt = 0;
  if (VirtualClock* vc = virtualClock()) vc->Advance(dt);
  RunFrameWithDelta(dt);
}

void Engine::StepFor(double seconds, float frameDt) {
  if (!(frameDt > 0)) {
    Log::Error("Engine::StepFor: frame length {} is not positive", frameDt);
    return;
  }
  double left = seconds;
  while (left > 1e-9) {
    const float dt = static_cast<float>(std::min<double>(frameDt, left));
    Step(dt);
    left -= dt;
  }
}

void Engine::StepFrames(int frames, float frameDt) {
  for (int i = 0; i < frames; ++i) Step(frameDt);
}

void Engine::AdvanceRealTime(double seconds) {
  if (VirtualClock* vc = virtualClock()) vc->Advance(seconds);
}

void Engine::RunFrame() {
  const double now = clock_->Now();
  const double dt = std::max(0.0, now - lastFrameClock_);
  lastFrameClock_ = now;
  RunFrameWithDelta(dt);
}

void Engine::Run(const std::function<bool()>& keepRunning) {
  lastFrameClock_ = clock_->Now();
  while (keepRunning()) {
    const double start = clock_->Now();
    if (virtualClock() != nullptr) {
      Step(time_.targetFrameRate > 0 ? 1.0f / static_cast<float>(time_.targetFrameRate) : 1.0f / 60.0f);
      continue;
    }
    RunFrame();
    if (time_.targetFrameRate > 0) {
      const double budget = 1.0 / time_.targetFrameRate;
      const double spent = clock_->Now() - start;
      if (spent < budget) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
    }
  }
}

Engine::HookId Engine::AddHook(FramePhase phase, std::function<void()> hook, int order) {
  if (!hook || phase == FramePhase::kCount) return 0;
  auto& list = hooks_[static_cast<int>(phase)];
  const HookId id = nextHook_++;
  // Insert after every hook of the same or lower order, keeping registration order.
  auto it = std::upper_bound(list.begin(), list.end(), order, [](int o, const Hook& h) { return o < h.order; });
  list.insert(it, Hook{id, order, std::make_shared<std::function<void()>>(std::move(hook))});
  return id;
}

void Engine::RemoveHook(HookId id) {
  for (auto& list : hooks_) {
    for (auto& hook : list) {
      if (hook.id == id) {
        hook.removed = true;
        hooksRemoved_ = true;
      }
    }
  }
  if (hookDepth_ == 0 && hooksRemoved_) {
    for (auto& list : hooks_) std::erase_if(list, [](const Hook& h) { return h.removed; });
    hooksRemoved_ = false;
  }
}

void Engine::RunHooks(FramePhase phase) {
  auto& list = hooks_[static_cast<int>(phase)];
  if (list.empty()) return;
  ++hookDepth_;
  // Index loop: a hook may add hooks; those run from the next frame.
  const size_t count = list.size();
  for (size_t i = 0; i < count && i < list.size(); ++i) {
    if (list[i].removed) continue;
    std::shared_ptr<std::function<void()>> fn = list[i].fn;  // the list may grow while it runs
    (*fn)();
  }
  --hookDepth_;
  if (hookDepth_ == 0 && hooksRemoved_) {
    for (auto& l : hooks_) std::erase_if(l, [](const Hook& h) { return h.removed; });
    hooksRemoved_ = false;
  }
}

void Engine::RunFrameWithDelta(double dt) {
  if (inFrame_) {
    Log::Error("Engine: a frame was started from inside a frame; ignored");
    return;
  }
  Engine* previous = g_active;
  g_active = this;
  inFrame_ = true;

  TimeState& t = time_;
  t.frameCount++;
  t.unscaledDeltaTime = static_cast<float>(dt);
  t.deltaTime = std::min(static_cast<float>(dt), t.maximumDeltaTime) * t.timeScale;
  t.time += t.deltaTime;
  t.unscaledTime += dt;

  RunHooks(FramePhase::Input);
  MainThread::Drain();
  RunHooks(FramePhase::EarlyUpdate);
  world_->RunStarts();

  fixedAccumulator_ += t.deltaTime;
  // A small tolerance keeps 0.02 + 0.02 + ... from missing a step to rounding.
  while (fixedAccumulator_ + 1e-7 >= t.fixedDeltaTime) {
    fixedAccumulator_ -= t.fixedDeltaTime;
    t.inFixedStep = true;
    t.fixedTime += t.fixedDeltaTime;
    world_->RunFixedUpdate();
    RunHooks(FramePhase::FixedUpdate);
    t.inFixedStep = false;
  }
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

  world_->RunStarts();
  world_->RunUpdate();
  RunHooks(FramePhase::Update);
  scheduler_->Step();
  RunHooks(FramePhase::Routines);
  RunHooks(FramePhase::Tweens);
  world_->RunLateUpdate();
  RunHooks(FramePhase::LateUpdate);
  world_->ProcessDestroys();
  SceneManager::ProcessPendingLoad();
  world_->ProcessDestroys();
  RunHooks(FramePhase::Render);
  scheduler_->StepEndOfFrame();
  RunHooks(FramePhase::EndOfFrame);
  world_->Compact();

  inFrame_ = false;
  g_active = previous;
}

void Engine::SetApplicationFocus(bool hasFocus) {
  focused_ = hasFocus;
  world_->BroadcastFocus(hasFocus);
}

void Engine::SetApplicationPause(bool paused) {
  paused_ = paused;
  world_->BroadcastPause(paused);
}

}  // namespace engine
