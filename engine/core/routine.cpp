/*
 * Turns each co_await in a Routine into a Wait record stored in its promise, which IsReady later
 * tests to decide whether the routine may resume. Awaiting another Routine runs that child at once
 * and, if it is unfinished, parks it in the parent's promise. A coroutine handle has one owner at
 * a time, and each hand-over clears the previous holder so the frame is destroyed once.
 */
#include "engine/core/routine.h"

#include <utility>

namespace engine {

namespace {

Routine::Wait TimeWait(TimeKind clock, double seconds) {
  Routine::Wait w;
  w.kind = Routine::Wait::Kind::Time;
  w.clock = clock;
  // An absolute deadline on the chosen clock: 2.5 seconds asked for at 10.0 gives 12.5, which
  // IsReady compares with that same clock.
  w.target = Time::Now(clock) + seconds;
  w.frame = Time::frameCount();
  return w;
}

}  // namespace

Routine::promise_type::~promise_type() {
  // A child's promise does the same for its own child, so destroying a routine frees the whole
  // chain waiting below it.
  if (child) child.destroy();
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  // Starts from a fresh record so that no condition or deadline of an earlier wait remains.
  wait = Wait{};
  wait.frame = Time::frameCount();
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForEndOfFrame) {
  wait = Wait{};
  wait.kind = Wait::Kind::EndOfFrame;
  wait.frame = Time::frameCount();
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  wait = TimeWait(TimeKind::Scaled, w.seconds);
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForUnscaledSeconds w) {
  wait = TimeWait(TimeKind::Unscaled, w.seconds);
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
  wait = TimeWait(TimeKind::Realtime, w.seconds);
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
  wait = Wait{};
  wait.kind = Wait::Kind::Until;
  wait.condition = std::move(w.condition);
  wait.frame = Time::frameCount();
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitWhile w) {
  wait = Wait{};
  wait.kind = Wait::Kind::While;
  wait.condition = std::move(w.condition);
  wait.frame = Time::frameCount();
  return {};
}

Routine::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
  return ChildAwaiter{this, child.Release()};
}

bool Routine::ChildAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
  // The child's first part runs at once, like a routine that was just started.
  child.resume();
  // The handle stays in the awaiter, so await_resume can collect the child's error and destroy it.
  if (child.done()) return false;  // finished synchronously: the parent carries on
  parent->child = child;
  // The promise owns the child now; the null makes await_resume return early instead of destroying
  // it again.
  child = nullptr;
  return true;
}

void Routine::ChildAwaiter::await_resume() {
  // Only reached here when the child finished inside await_suspend; a child that was
  // suspended is finished and destroyed by the scheduler, which clears `child`.
  if (!child) return;
  // Copied out first, because the promise holding the error dies with the child's frame.
  std::exception_ptr error = child.promise().error;
  child.destroy();
  child = nullptr;
  if (error) std::rethrow_exception(error);
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    // Assigning over a routine ends the one held before, even if it was still suspended.
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

bool Routine::IsReady(const Wait& wait) {
  if (wait.kind == Wait::Kind::EndOfFrame) return false;  // only the end-of-frame pass resumes it
  // A wait begun in frame 10 is not ready before frame 11, even for zero seconds or a condition
  // that already holds.
  if (Time::frameCount() <= wait.frame) return false;
  switch (wait.kind) {
    case Wait::Kind::NextFrame: return true;
    case Wait::Kind::Time: return Time::Now(wait.clock) >= wait.target;
    // For both condition kinds an empty function counts as satisfied, so the routine cannot wait
    // forever on it.
    case Wait::Kind::Until: return !wait.condition || wait.condition();
    case Wait::Kind::While: return !wait.condition || !wait.condition();
    case Wait::Kind::EndOfFrame: return false;
  }
  return true;
}

}  // namespace engine
