// Tweens: making tweens and controlling them in bulk.
//
// Generic: To(target, getter, setter, end, duration) tweens any value type with + - and
// scaling by float (float, glm vectors, colours as glm::vec4) or a glm::quat (slerp). Other
// modules build their own shortcuts on it (anchored positions, sizes, fades of UI types).
// Transform shortcuts target the transform, so they stop when its object dies and are
// killed by Kill(transform) or Kill(gameObject->transform()).
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/transform.h"
#include "engine/tween/sequence.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_manager.h"

namespace engine {

enum class RotateMode {
  Fast,           // shortest way to the end angles, never more than 180 degrees per axis
  FastBeyond360,  // straight from the start angles to the end angles, whole turns included
  WorldAxisAdd,   // adds the angles about the world axes
  LocalAxisAdd,   // adds the angles about the object's own axes
};

class Tweens {
 public:
  template <class T>
  static Tween To(Object* target, std::function<T()> getter, std::function<void(const T&)> setter, T end,
                  float duration) {
    auto core = std::make_shared<detail::ValueTween<T>>();
    core->getter = std::move(getter);
    core->setter = std::move(setter);
    core->endValue = end;
    core->duration = duration > 0 ? duration : 0;
    if (target != nullptr) {
      core->target = Ref<Object>(target);
      core->hasTarget = true;
    }
    TweenManager::Current().Add(core);
    return Tween(core);
  }
  template <class T>
  static Tween To(std::function<T()> getter, std::function<void(const T&)> setter, T end, float duration) {
    return To<T>(nullptr, std::move(getter), std::move(setter), end, duration);
  }
  // Like To, but from `start` to `end` with no getter (values computed elsewhere).
  static Tween Float(float start, float end, float duration, std::function<void(float)> onValue);
  // Jumps to the given start value now and tweens back to the current one.
  template <class T>
  static Tween From(Object* target, std::function<T()> getter, std::function<void(const T&)> setter, T start,
                    float duration) {
    Tween t = To<T>(target, getter, setter, start, duration);
    auto* core = static_cast<detail::ValueTween<T>*>(t.core().get());
    core->fromMode = true;
    core->Startup();
    setter(core->startValue);
    return t;
  }

  // Colour helpers for any object with a glm::vec4 colour (r, g, b, a).
  static Tween Fade(Object* target, std::function<glm::vec4()> getter, std::function<void(const glm::vec4&)> setter,
                    float endAlpha, float duration);
  static Tween Color(Object* target, std::function<glm::vec4()> getter, std::function<void(const glm::vec4&)> setter,
                     const glm::vec4& endColor, float duration);

  static engine::Sequence Sequence();
  // Calls `callback` after `delay` seconds; on unscaled time unless told otherwise.
  static Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = true);

  // Transform shortcuts.
  static Tween Move(Transform* t, const glm::vec3& to, float duration);
  static Tween MoveX(Transform* t, float to, float duration);
  static Tween MoveY(Transform* t, float to, float duration);
  static Tween MoveZ(Transform* t, float to, float duration);
  static Tween LocalMove(Transform* t, const glm::vec3& to, float duration);
  static Tween LocalMoveX(Transform* t, float to, float duration);
  static Tween LocalMoveY(Transform* t, float to, float duration);
  static Tween LocalMoveZ(Transform* t, float to, float duration);
  static Tween Scale(Transform* t, const glm::vec3& to, float duration);
  static Tween Scale(Transform* t, float to, float duration);
  static Tween ScaleX(Transform* t, float to, float duration);
  static Tween ScaleY(Transform* t, float to, float duration);
  static Tween ScaleZ(Transform* t, float to, float duration);
  // Euler angles in degrees.
  static Tween Rotate(Transform* t, const glm::vec3& to, float duration, RotateMode mode = RotateMode::Fast);
  static Tween LocalRotate(Transform* t, const glm::vec3& to, float duration, RotateMode mode = RotateMode::Fast);
  static Tween RotateQuaternion(Transform* t, const glm::quat& to, float duration);
  static Tween LocalRotateQuaternion(Transform* t, const glm::quat& to, float duration);
  // Swings the local position or scale by `punch` and back, `vibrato` times a second-ish,
  // dying out over the duration; ends exactly where it began.
  static Tween PunchPosition(Transform* t, const glm::vec3& punch, float duration, int vibrato = 10);
  static Tween PunchScale(Transform* t, const glm::vec3& punch, float duration, int vibrato = 10);
  // Jitters the local position by up to `strength`, fading out; ends where it began.
  static Tween ShakePosition(Transform* t, const glm::vec3& strength, float duration, int vibrato = 10);

  // Bulk control; each returns how many tweens it touched.
  static int Kill(const Object* target, bool complete = false);
  static int KillById(std::string_view id, bool complete = false);
  static int KillAll(bool complete = false);
  static int Pause(const Object* target);
  static int Play(const Object* target);
  static int PauseAll();
  static int PlayAll();
  static bool IsTweening(const Object* target);
  static size_t TotalActiveTweens();
};

}  // namespace engine
