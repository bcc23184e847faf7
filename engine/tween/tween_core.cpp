/*
 * Turns elapsed time into eased progress and callbacks. Advance spends the delay first and hands
 * the rest to GotoPosition, which also serves Kill(true): it starts the tween if needed, picks the
 * loop and the progress within it, calls the virtual Apply, then fires callbacks. A callback may
 * kill the tween, so killed is tested again before going on, and nothing here clears it once set.
 */
#include "engine/tween/tween_core.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

int TweenCore::CompletedLoops() const {
  // A zero duration cannot be divided by, so the complete flag decides. Below, 1e-9 counts a loop
  // whose summed frame times fall just short of its end.
  if (duration <= 0) return complete ? std::max(loops, 1) : 0;
  return static_cast<int>(std::floor(position / duration + 1e-9));
}

void TweenCore::EnsureStarted() {
  if (started) return;
  started = true;
  Startup();
  if (onStart) onStart();
}

void TweenCore::Advance(double dt) {
  if (!playing || complete || killed) return;
  if (delayElapsed < delay) {
    delayElapsed += dt;
    if (delayElapsed < delay) return;
    // Only the overshoot moves the tween: with delay 0.5, 0.4 elapsed and dt 0.3, it advances by
    // 0.2.
    dt = delayElapsed - delay;
    delayElapsed = delay;
  }
  GotoPosition(position + dt);
}

void TweenCore::GotoPosition(double to) {
  if (killed) return;
  // Reached from Complete or Kill(true) too, possibly before the manager saw the target die.
  if (!TargetAlive()) {
    killed = true;
    playing = false;
    return;
  }
  EnsureStarted();
  if (killed) return;  // OnStart may kill it
  const double full = FullDuration();
  to = std::clamp(to, 0.0, full);
  const double from = position;
  position = to;

  int loopIndex;
  double t;
  if (duration <= 0) {
    loopIndex = loops > 0 ? loops - 1 : 0;
    t = 1;
  } else {
    // With duration 2 and 3 loops, to = 5 gives loop 2, local 1, t = 0.5. The very end, 6, gives
    // loop 3, which is pulled back to loop 2 at full length.
    loopIndex = static_cast<int>(std::floor(to / duration));
    double local = to - static_cast<double>(loopIndex) * duration;
    if (loops > 0 && loopIndex >= loops) {
      loopIndex = loops - 1;
      local = duration;
    } else if (local <= 1e-12 && loopIndex > 0 && to >= from && to > 0) {
      // Exactly on a boundary: show the end of the finished loop, not the start of the next.
      loopIndex -= 1;
      local = duration;
    }
    t = local / duration;
  }
  const bool backwards = loopType == LoopType::Yoyo && (loopIndex % 2) == 1;
  if (loopType != LoopType::Yoyo && loopIndex > shownLoop) OnLoopRestart();
  shownLoop = loopIndex;
  const float shown = static_cast<float>(backwards ? 1.0 - t : t);
  Apply(EaseEvaluate(ease, shown), loopIndex, !backwards);
  if (killed) return;
  if (onUpdate) onUpdate();
  if (killed) return;

  // One OnStepComplete per loop boundary crossed.
  if (duration > 0 && to > from && onStepComplete) {
    auto boundaries = [this](double at) {
      const int n = static_cast<int>(std::floor(at / duration + 1e-9));
      return loops > 0 ? std::min(n, loops) : n;
    };
    // With duration 1, going from 0.5 to 2.5 gives 2 - 0, so two calls.
    const int crossed = boundaries(to) - boundaries(from);
    for (int i = 0; i < crossed && !killed; ++i) onStepComplete();
  } else if (duration <= 0 && !complete && onStepComplete) {
    onStepComplete();
  }
  if (killed) return;
  if (loops > 0 && to >= full && !complete) {
    // Set before the callback, so a Kill(true) made inside it does not complete the tween twice.
    complete = true;
    if (onComplete) onComplete();
  }
}

void TweenCore::Rewind() {
  if (killed) return;
  if (started) {
    position = 0;
    Apply(EaseEvaluate(ease, 0.0f), 0, true);
  }
  position = 0;
  delayElapsed = 0;
  complete = false;
  shownLoop = 0;
  OnRewind();
}

void TweenCore::Kill(bool completeFirst) {
  if (killed) return;
  if (completeFirst && !complete) {
    // A tween repeating forever completes its current loop.
    const double end = loops < 0 ? (duration > 0 ? (std::floor(position / duration) + 1) * duration : 0) : FullDuration();
    delayElapsed = delay;
    // At position 5 with duration 2 the end is 6, which GotoPosition shows as the end of loop 2.
    // FullDuration is infinite for such a tween, so completion has to be marked below.
    GotoPosition(end);
    if (loops < 0 && !complete && !killed) {
      complete = true;
      if (onComplete) onComplete();
    }
  }
  if (killed) return;
  killed = true;
  playing = false;
  if (onKill) onKill();
}

}  // namespace engine::detail
