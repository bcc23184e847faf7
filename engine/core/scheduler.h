// Scheduler: delays, per-frame actions, waits on a condition and coroutine routines, all
// run in the frame's "routines" phase (after Update, before tweens and LateUpdate).
//
// Every task may name an owner Object; the task stops silently once the owner is
// destroyed, so a delay can never call into a dead panel. A task registered during frame N
// first runs in frame N + 1. The clock a task runs on is always explicit at the call site.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

namespace engine {

class Component;

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // The running engine's scheduler.
  static Scheduler& Current();

  // Runs `action` once `seconds` have passed on `clock`.
  TaskHandle Delay(double seconds, TimeKind clock, std::function<void()> action, const Object* owner = nullptr);
  // Runs `action` every `interval` seconds on `clock` (at most once a frame) until cancelled.
  TaskHandle Repeat(double interval, TimeKind clock, std::function<void()> action, const Object* owner = nullptr);
  // Runs `action` once a frame for as long as it returns true.
  TaskHandle EveryFrame(std::function<bool()> action, const Object* owner = nullptr);
  // Runs `action` once, in the first frame in which `condition` holds.
  TaskHandle WhenTrue(std::function<bool()> condition, std::function<void()> action, const Object* owner = nullptr);
  // Runs `action` once, in the end-of-frame pass of this frame (or the next, when called
  // after that pass).
  TaskHandle AtEndOfFrame(std::function<void()> action, const Object* owner = nullptr);
  // Runs the routine's first part now. With stopWhenInactive the owner must be a
  // Component, and the routine also stops when that component's object is deactivated.
  TaskHandle Start(Routine routine, const Object* owner = nullptr, bool stopWhenInactive = false);

  // Stops a task; false when it had already finished or never existed.
  bool Cancel(TaskHandle handle);
  void CancelOwner(const Object* owner);
  void CancelAll();
  bool IsRunning(TaskHandle handle) const;
  size_t taskCount() const;

  // Runs whatever is due; the frame loop calls it once a frame.
  void Step();
  // Runs end-of-frame actions and resumes routines waiting for the end of the frame.
  void StepEndOfFrame();
  // Stops the routines whose owner's object is no longer active; called on deactivation.
  void StopInactiveRoutines();

 private:
  struct Task;
  TaskHandle Add(std::unique_ptr<Task> task);
  void Finish(Task& task);
  void RunRoutine(Task& task);
  void Resume(Task& task, Routine::Handle handle);
  bool ShouldStop(const Task& task) const;
  void Compact();

  std::vector<std::unique_ptr<Task>> tasks_;
  uint64_t nextId_ = 1;
  Task* running_ = nullptr;
  int stepDepth_ = 0;
  int inactiveStoppable_ = 0;
};

}  // namespace engine
