// Tween: the handle game code keeps to a running tween or sequence. Cheap to copy; every
// call on a killed tween (or an empty handle) does nothing, so holding one is always safe.
//
//   engine::Tweens::Move(t, {0, 2, 0}, 0.5f)
//       .SetEase(engine::Ease::Linear)
//       .SetUpdate(engine::TimeKind::Unscaled)
//       .OnComplete([] { ... });
//
// Tweens run in the frame's tween phase on the clock they are set to (scaled by default),
// start on the frame after they are made, ease out-quad unless told otherwise, and die
// silently (no callbacks) if their target Object is destroyed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/routine.h"
#include "engine/tween/tween_core.h"

namespace engine {

class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

  Tween SetEase(Ease ease);
  // loops: how many times it runs (-1 forever); 1 is a single run.
  Tween SetLoops(int loops, LoopType type = LoopType::Restart);
  // true: unscaled time (runs while the game is paused); false: scaled time.
  Tween SetUpdate(bool unscaled);
  Tween SetUpdate(TimeKind clock);
  Tween SetDelay(float seconds);
  Tween SetId(std::string id);
  Tween SetId(long long id) { return SetId(std::to_string(id)); }
  // The Object whose death stops the tween and by which it can be killed.
  Tween SetTarget(Object* target);
  // With auto-kill off a finished tween stays around for Restart.
  Tween SetAutoKill(bool autoKill);
  // The end value becomes an offset from the start value.
  Tween SetRelative(bool relative = true);
  Tween OnStart(std::function<void()> callback);
  Tween OnUpdate(std::function<void()> callback);
  Tween OnStepComplete(std::function<void()> callback);
  Tween OnComplete(std::function<void()> callback);
  Tween OnKill(std::function<void()> callback);

  void Play();
  void Pause();
  void TogglePause();
  // From the start again (and playing), if it has not been killed.
  void Restart(bool includeDelay = true);
  // Back to the start value, paused.
  void Rewind();
  // Jumps to the end, firing OnComplete; killed too when auto-kill is on.
  void Complete();
  void Kill(bool complete = false);
  // Jumps to `seconds` into the tween (loops included).
  void Goto(float seconds, bool andPlay = false);

  bool valid() const { return static_cast<bool>(core_); }
  bool IsActive() const { return core_ && !core_->killed; }
  bool IsPlaying() const { return IsActive() && core_->playing && !core_->complete; }
  bool IsComplete() const { return core_ && core_->complete; }
  float Duration(bool includeLoops = true) const;
  float Elapsed(bool includeLoops = true) const;
  float ElapsedPercentage(bool includeLoops = true) const;
  int CompletedLoops() const { return core_ ? core_->CompletedLoops() : 0; }
  const std::string& id() const;

  // For routines: co_await tween.WaitForCompletion(); also ends when it is killed.
  WaitUntil WaitForCompletion() const;

  const std::shared_ptr<detail::TweenCore>& core() const { return core_; }
  bool operator==(const Tween& other) const { return core_ == other.core_; }

 protected:
  std::shared_ptr<detail::TweenCore> core_;
};

namespace detail {

template <class T>
T TweenLerp(const T& a, const T& b, float t) {
  return a + (b - a) * t;
}
inline glm::quat TweenLerp(const glm::quat& a, const glm::quat& b, float t) { return glm::slerp(a, b, t); }

// Tweens any value reachable through a getter and a setter.
template <class T>
class ValueTween final : public TweenCore {
 public:
  std::function<T()> getter;
  std::function<void(const T&)> setter;
  T startValue{};
  T endValue{};
  bool fromMode = false;
  bool startCaptured = false;

  void Startup() override {
    if (startCaptured) return;
    startCaptured = true;
    const T current = getter();
    if (fromMode) {
      startValue = relative ? Offset(current, endValue) : endValue;
      endValue = current;
    } else {
      startValue = current;
      if (relative) endValue = Offset(current, endValue);
    }
  }

  void Apply(float eased, int loopIndex, bool /*forward*/) override {
    if (!TargetAlive()) return;
    if constexpr (std::is_same_v<T, glm::quat>) {
      setter(TweenLerp(startValue, endValue, eased));
    } else {
      T from = startValue, to = endValue;
      if (loopType == LoopType::Incremental && loopIndex > 0) {
        const T step = endValue - startValue;
        from = startValue + step * static_cast<float>(loopIndex);
        to = from + step;
      }
      setter(TweenLerp(from, to, eased));
    }
  }

 private:
  static T Offset(const T& base, const T& by) {
    if constexpr (std::is_same_v<T, glm::quat>) {
      return base * by;
    } else {
      return base + by;
    }
  }
};

}  // namespace detail
}  // namespace engine
