// Routine: a C++20 coroutine the scheduler resumes, Unity's coroutines in C++ form.
//
//   engine::Routine Blink(engine::Ref<engine::GameObject> go) {
//     for (int i = 0; i < 3; ++i) {
//       go->SetActive(!go->activeSelf());
//       co_await engine::WaitForSecondsRealtime{0.2};
//     }
//   }
//   component->StartCoroutine(Blink(gameObject()));
//
// Awaitables: NextFrame, WaitForSeconds (scaled time), WaitForUnscaledSeconds,
// WaitForSecondsRealtime, WaitUntil, WaitWhile, WaitForEndOfFrame, and another Routine
// (runs it to its end first, its first part at once). Every wait but WaitForEndOfFrame
// lasts at least until the next frame. A
// routine's locals live in its frame, which is destroyed when the routine ends, is
// cancelled, or its owner dies; capture Refs rather than raw pointers. Write routines as
// functions or member functions taking their inputs as parameters: a capturing lambda
// used as a coroutine loses its captures as soon as the lambda object goes away.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

#include "engine/core/time.h"

namespace engine {

// Names a scheduled delay or routine; 0 is "none".
struct TaskHandle {
  uint64_t id = 0;
  bool valid() const { return id != 0; }
  explicit operator bool() const { return valid(); }
  bool operator==(const TaskHandle&) const = default;
};

struct NextFrame {};
// Resumes in this frame's end-of-frame pass, after rendering (layouts are settled then).
struct WaitForEndOfFrame {};
struct WaitForSeconds {
  double seconds;
};
struct WaitForUnscaledSeconds {
  double seconds;
};
struct WaitForSecondsRealtime {
  double seconds;
};
struct WaitUntil {
  std::function<bool()> condition;
};
struct WaitWhile {
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  // What a suspended routine waits for; read by the scheduler.
  struct Wait {
    enum class Kind { NextFrame, Time, Until, While, EndOfFrame } kind = Kind::NextFrame;
    TimeKind clock = TimeKind::Scaled;
    double target = 0;
    std::function<bool()> condition;
    int64_t frame = 0;  // frame in which the wait began
  };

  struct ChildAwaiter {
    promise_type* parent;
    Handle child;
    bool await_ready() const noexcept { return !child; }
    bool await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume();
  };

  struct promise_type {
    Wait wait;
    Handle child;
    std::exception_ptr error;

    ~promise_type();
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitForEndOfFrame);
    std::suspend_always await_transform(WaitForSeconds wait);
    std::suspend_always await_transform(WaitForUnscaledSeconds wait);
    std::suspend_always await_transform(WaitForSecondsRealtime wait);
    std::suspend_always await_transform(WaitUntil wait);
    std::suspend_always await_transform(WaitWhile wait);
    ChildAwaiter await_transform(Routine&& child);
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool valid() const { return static_cast<bool>(handle_); }
  // Hands the coroutine frame to the caller (the scheduler), which must destroy it.
  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

  // Whether a wait is over at the current frame; used by the scheduler.
  static bool IsReady(const Wait& wait);

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

}  // namespace engine
