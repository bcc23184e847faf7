// The state machine behind every tween and sequence: delay, loops, easing, callbacks.
// Tween (the handle in tween.h) is what game code holds; this is what the manager runs.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/tween/ease.h"

namespace engine {

enum class LoopType {
  Restart,      // each loop starts over from the start value
  Yoyo,         // every other loop runs backwards
  Incremental,  // each loop continues from where the previous one ended
};

namespace detail {

class TweenCore {
 public:
  virtual ~TweenCore() = default;

  // Settings.
  float duration = 0;
  float delay = 0;
  Ease ease = kDefaultEase;
  int loops = 1;  // -1 repeats forever
  LoopType loopType = LoopType::Restart;
  TimeKind clock = TimeKind::Scaled;
  std::string id;
  Ref<Object> target;
  bool hasTarget = false;
  bool autoKill = true;
  bool relative = false;
  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

  // State.
  double position = 0;  // time into the tween proper (loops included), delay excluded
  double delayElapsed = 0;
  bool playing = true;
  bool started = false;
  bool complete = false;
  bool killed = false;
  bool inSequence = false;
  int64_t createdFrame = 0;
  double lastRealtime = 0;
  int shownLoop = 0;  // loop whose values were applied last

  double FullDuration() const {
    if (loops < 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(duration) * loops;
  }
  int CompletedLoops() const;

  // Moves by dt on its own clock (delay first); runs callbacks; false once it is finished.
  void Advance(double dt);
  // Jumps to a time into the tween, applying the value; callbacks fire for what is crossed.
  void GotoPosition(double to);
  // Goes back to the start value without firing anything.
  void Rewind();
  // Ends it: optionally jumping to the end first (with OnComplete), then OnKill.
  void Kill(bool complete);
  // Whether its target (when it has one) still exists.
  virtual bool TargetAlive() const { return !hasTarget || static_cast<bool>(target); }

  // Captures the start value; called once, when the tween first moves.
  virtual void Startup() {}
  // Applies eased progress of one loop (0..1, overshooting for back and elastic curves).
  virtual void Apply(float eased, int loopIndex, bool forward) = 0;
  // A sequence finishes the loop that ended and puts its parts back to their start here.
  virtual void OnLoopRestart() {}
  // A sequence puts its parts back to their start here, firing nothing.
  virtual void OnRewind() {}

 protected:
  void EnsureStarted();
};

}  // namespace detail
}  // namespace engine
