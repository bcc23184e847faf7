/*
 * Holds delays, repeats, conditions and coroutines as Task entries in one list and runs those that
 * are due. Add stamps a task with an id and the current frame; Step and StepEndOfFrame walk the
 * list, stop tasks whose owner is gone and run the rest by kind. Code called from these loops may
 * add or cancel tasks, so Finish marks a task without erasing it, and Compact erases marked ones
 * once stepDepth_ is back to 0. Routines go through Resume, which runs one coroutine, and
 * RunRoutine, which passes control from finished children to their parents.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {

// One scheduled entry; kind decides which fields are used. The task owns its coroutine frame, so
// erasing it destroys a routine that has not been torn down yet.
struct Scheduler::Task {
  enum class Kind { Delay, Repeat, EveryFrame, WhenTrue, Routine, EndOfFrame } kind = Kind::Delay;
  uint64_t id = 0;
  TimeKind clock = TimeKind::Scaled;
  double target = 0;
  double interval = 0;
  int64_t frame = 0;  // frame of registration
  std::function<void()> action;
  std::function<bool()> condition;
  std::shared_ptr<detail::LifeToken> owner;
  bool hasOwner = false;
  const Component* component = nullptr;  // valid while `owner` is alive
  bool stopWhenInactive = false;
  Routine::Handle routine;
  bool finished = false;

  ~Task() {
    if (routine) routine.destroy();
  }
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() { CancelAll(); }

Scheduler& Scheduler::Current() { return Engine::Current().scheduler(); }

TaskHandle Scheduler::Add(std::unique_ptr<Task> task) {
  task->id = nextId_++;
  task->frame = Time::frameCount();
  TaskHandle handle{task->id};
  if (task->stopWhenInactive) ++inactiveStoppable_;
  tasks_.push_back(std::move(task));
  return handle;
}

namespace {
// The task shares the token, so ShouldStop can ask whether the owner is alive without touching the
// owner itself.
void SetOwner(auto& task, const Object* owner) {
  if (owner == nullptr) return;
  task->owner = owner->lifeToken();
  task->hasOwner = true;
}
}  // namespace

TaskHandle Scheduler::Delay(double seconds, TimeKind clock, std::function<void()> action, const Object* owner) {
  if (!action) return {};
  auto task = std::make_unique<Task>();
  task->kind = Task::Kind::Delay;
  task->clock = clock;
  // A negative delay counts as 0, which still waits for the next frame because Step skips tasks
  // registered in the current one.
  task->target = Time::Now(clock) + std::max(0.0, seconds);
  task->action = std::move(action);
  SetOwner(task, owner);
  return Add(std::move(task));
}

TaskHandle Scheduler::Repeat(double interval, TimeKind clock, std::function<void()> action, const Object* owner) {
  if (!action) return {};
  if (interval <= 0) {
    Log::Error("Scheduler::Repeat needs a positive interval, got {}", interval);
    return {};
  }
  auto task = std::make_unique<Task>();
  task->kind = Task::Kind::Repeat;
  task->clock = clock;
  task->interval = interval;
  task->target = Time::Now(clock) + interval;
  task->action = std::move(action);
  SetOwner(task, owner);
  return Add(std::move(task));
}

TaskHandle Scheduler::EveryFrame(std::function<bool()> action, const Object* owner) {
  if (!action) return {};
  auto task = std::make_unique<Task>();
  task->kind = Task::Kind::EveryFrame;
  // Kept in condition because its result decides whether the task goes on.
  task->condition = std::move(action);
  SetOwner(task, owner);
  return Add(std::move(task));
}

TaskHandle Scheduler::WhenTrue(std::function<bool()> condition, std::function<void()> action, const Object* owner) {
  if (!condition || !action) return {};
  auto task = std::make_unique<Task>();
  task->kind = Task::Kind::WhenTrue;
  task->condition = std::move(condition);
  task->action = std::move(action);
  SetOwner(task, owner);
  return Add(std::move(task));
}

TaskHandle Scheduler::AtEndOfFrame(std::function<void()> action, const Object* owner) {
  if (!action) return {};
  auto task = std::make_unique<Task>();
  task->kind = Task::Kind::EndOfFrame;
  task->action = std::move(action);
  SetOwner(task, owner);
  return Add(std::move(task));
}

TaskHandle Scheduler::Start(Routine routine, const Object* owner, bool stopWhenInactive) {
  if (!routine.valid()) return {};
  auto task = std::make_unique<Task>();
  task->kind = Task::Kind::Routine;
  task->routine = routine.Release();
  SetOwner(task, owner);
  if (stopWhenInactive && owner != nullptr) {
    // An owner that is not a Component leaves stopWhenInactive off, so component is non-null
    // whenever the flag is set.
    task->component = dynamic_cast<const Component*>(owner);
    task->stopWhenInactive = task->component != nullptr;
  }
  // The Task is heap-allocated and stays put when tasks_ grows, so raw remains usable if the
  // routine's first part starts further tasks.
  Task* raw = task.get();
  TaskHandle handle = Add(std::move(task));
  // The first part runs now, as StartCoroutine does.
  Resume(*raw, raw->routine);
  RunRoutine(*raw);
  if (stepDepth_ == 0) Compact();
  return handle;
}

// The owner check has to precede the component check: component points at the owner and may be
// read only while the token is alive.
bool Scheduler::ShouldStop(const Task& task) const {
  if (task.finished) return true;
  if (task.hasOwner && !task.owner->alive) return true;
  if (task.stopWhenInactive) {
    const GameObject* go = task.component->gameObject();
    if (go == nullptr || !go->activeInHierarchy()) return true;
  }
  return false;
}

// Ends a task once; repeat calls return early, which keeps inactiveStoppable_ from being lowered
// twice for the same task.
void Scheduler::Finish(Task& task) {
  if (task.finished) return;
  task.finished = true;
  if (task.stopWhenInactive) --inactiveStoppable_;
  // A frame cannot be destroyed while it runs; the running task is cleaned up after it yields.
  if (&task != running_ && task.routine) {
    Routine::Handle h = task.routine;
    task.routine = nullptr;
    h.destroy();
  }
  // The callables stay until the task is erased: Finish may run inside one of them.
}

// Resumes one coroutine of a task's chain; a task cancelled from inside its own code is
// torn down here, once its frame has yielded.
void Scheduler::Resume(Task& task, Routine::Handle handle) {
  Task* previous = running_;
  running_ = &task;
  ++stepDepth_;
  handle.resume();
  --stepDepth_;
  running_ = previous;
  if (task.finished && task.routine) {
    Routine::Handle h = task.routine;
    task.routine = nullptr;
    h.destroy();
  }
}

// Settles a routine after it was resumed: finished children hand control back to their
// parents, errors end the whole chain.
void Scheduler::RunRoutine(Task& task) {
  // Example: an outer routine awaits an inner one, and the inner one ends. The inner frame is
  // unlinked and destroyed, then the outer is resumed. If it now awaits another child, the next
  // pass finds that child as the leaf and returns unless it is done; if the outer has ended too,
  // the next pass hands on to its own parent.
  for (;;) {
    if (task.finished || !task.routine) return;
    // Find the innermost routine and its parent.
    Routine::Handle parent = nullptr;
    Routine::Handle leaf = task.routine;
    while (leaf.promise().child) {
      parent = leaf;
      leaf = leaf.promise().child;
    }
    if (!leaf.done()) return;
    if (leaf.promise().error) {
      try {
        std::rethrow_exception(leaf.promise().error);
      } catch (const std::exception& e) {
        Log::Error("routine stopped by an exception: {}", e.what());
      } catch (...) {
        Log::Error("routine stopped by an exception");
      }
      Finish(task);
      return;
    }
    if (!parent) {
      Finish(task);
      return;
    }
    parent.promise().child = nullptr;
    leaf.destroy();
    Resume(task, parent);
  }
}

void Scheduler::Step() {
  ++stepDepth_;
  const size_t count = tasks_.size();  // tasks added while stepping wait for the next frame
  const int64_t frame = Time::frameCount();
  for (size_t i = 0; i < count; ++i) {
    // The index and this reference stay valid through callbacks: nothing is erased while
    // stepDepth_ is above 0, and growing tasks_ moves the pointers, not the tasks.
    Task& task = *tasks_[i];
    if (task.finished) continue;
    if (ShouldStop(task)) {
      Finish(task);
      continue;
    }
    if (task.frame >= frame) continue;
    switch (task.kind) {
      case Task::Kind::Delay:
        if (Time::Now(task.clock) >= task.target) {
          // Moved out and finished before the call, so inside the action the task already counts
          // as over: Cancel on its handle returns false.
          auto action = std::move(task.action);
          Finish(task);
          action();
        }
        break;
      case Task::Kind::Repeat: {
        double now = Time::Now(task.clock);
        if (now >= task.target) {
          // Stepping from the old target keeps the rhythm. With interval 1 and target 10, a run at
          // 10.1 sets 11; a run at 13.5 also gets 11 first, which is past, so the next target
          // becomes 14.5.
          task.target += task.interval;
          // After a stall it fires once, not once per missed interval.
          if (task.target <= now) task.target = now + task.interval;
          task.action();
        }
        break;
      }
      case Task::Kind::EveryFrame: {
        if (!task.condition()) Finish(task);
        break;
      }
      case Task::Kind::WhenTrue:
        if (task.condition()) {
          auto action = std::move(task.action);
          Finish(task);
          action();
        }
        break;
      case Task::Kind::EndOfFrame: break;
      case Task::Kind::Routine: {
        Routine::Handle leaf = task.routine;
        while (leaf.promise().child) leaf = leaf.promise().child;
        // The innermost child holds the wait that counts; its parents are suspended on it.
        if (!Routine::IsReady(leaf.promise().wait)) break;
        Resume(task, leaf);
        RunRoutine(task);
        break;
      }
    }
  }
  --stepDepth_;
  if (stepDepth_ == 0) Compact();
}

// Unlike Step, this pass does not check the registration frame, so an action added earlier in the
// same frame runs now. One added during the pass lies beyond count and waits for the next pass.
void Scheduler::StepEndOfFrame() {
  ++stepDepth_;
  const size_t count = tasks_.size();
  for (size_t i = 0; i < count; ++i) {
    Task& task = *tasks_[i];
    if (task.finished) continue;
    if (ShouldStop(task)) {
      Finish(task);
      continue;
    }
    if (task.kind == Task::Kind::EndOfFrame) {
      auto action = std::move(task.action);
      Finish(task);
      action();
    } else if (task.kind == Task::Kind::Routine) {
      Routine::Handle leaf = task.routine;
      while (leaf.promise().child) leaf = leaf.promise().child;
      if (leaf.promise().wait.kind != Routine::Wait::Kind::EndOfFrame) continue;
      Resume(task, leaf);
      RunRoutine(task);
    }
  }
  --stepDepth_;
  if (stepDepth_ == 0) Compact();
}

bool Scheduler::Cancel(TaskHandle handle) {
  if (!handle.valid()) return false;
  for (auto& task : tasks_) {
    if (task->id == handle.id) {
      if (task->finished) return false;
      Finish(*task);
      if (stepDepth_ == 0) Compact();
      return true;
    }
  }
  return false;
}

void Scheduler::CancelOwner(const Object* owner) {
  if (owner == nullptr) return;
  const detail::LifeToken* token = owner->lifeToken().get();
  for (auto& task : tasks_) {
    if (!task->finished && task->hasOwner && task->owner.get() == token) Finish(*task);
  }
  if (stepDepth_ == 0) Compact();
}

void Scheduler::CancelAll() {
  for (auto& task : tasks_) Finish(*task);
  if (stepDepth_ == 0) Compact();
}

bool Scheduler::IsRunning(TaskHandle handle) const {
  if (!handle.valid()) return false;
  for (const auto& task : tasks_) {
    // ShouldStop is asked too, so a task whose owner has died reads as not running even before a
    // step has marked it; taskCount still includes such a task.
    if (task->id == handle.id) return !task->finished && !ShouldStop(*task);
  }
  return false;
}

size_t Scheduler::taskCount() const {
  return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(),
                                           [](const auto& t) { return !t->finished; }));
}

void Scheduler::StopInactiveRoutines() {
  // The counter makes this call cheap when no live task was started with stopWhenInactive.
  if (inactiveStoppable_ == 0) return;
  for (auto& task : tasks_) {
    if (task->finished || !task->stopWhenInactive) continue;
    if (task->hasOwner && !task->owner->alive) {
      Finish(*task);
      continue;
    }
    const GameObject* go = task->component->gameObject();
    if (go == nullptr || !go->activeInHierarchy()) Finish(*task);
  }
  if (stepDepth_ == 0) Compact();
}

// Call this only at stepDepth_ 0: erasing during a step would shift the indices its loop relies on
// and could free the task whose callback is running.
void Scheduler::Compact() {
  std::erase_if(tasks_, [this](const std::unique_ptr<Task>& t) { return t->finished && t.get() != running_; });
}

}  // namespace engine
