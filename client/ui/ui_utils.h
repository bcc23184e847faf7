// UIUtils: delayed actions on unscaled time, resizing a rectangle about its pivot, delayed
// destruction, and the game-wide pause switch.
//
// Delays run through the tween library as one-callback sequences on unscaled time, so they
// keep running while an open panel holds the game at time scale 0, and KillAll (the restart)
// cancels them like any animation.
#pragma once

#include "client/ui/object_extension.h"
#include "engine/tween/sequence.h"

#include <glm/glm.hpp>

#include <functional>

namespace engine {
class Object;
class RectTransform;
}  // namespace engine

class UIUtils {
 public:
  static inline const glm::vec4 transparent{0, 0, 0, 0};

  static engine::Sequence DelayAction(std::function<void()> action, float delay);
  template <class A1>
  static engine::Sequence DelayAction(std::function<void(A1)> action, A1 a1, float delay) {
    return DelayAction([action = std::move(action), a1]() { ObjectExtension::Invoke(action, a1); }, delay);
  }
  template <class A1, class A2>
  static engine::Sequence DelayAction(std::function<void(A1, A2)> action, A1 a1, A2 a2, float delay) {
    return DelayAction([action = std::move(action), a1, a2]() { ObjectExtension::Invoke(action, a1, a2); }, delay);
  }
  template <class A1, class A2, class A3>
  static engine::Sequence DelayAction(std::function<void(A1, A2, A3)> action, A1 a1, A2 a2, A3 a3, float delay) {
    return DelayAction([action = std::move(action), a1, a2, a3]() { ObjectExtension::Invoke(action, a1, a2, a3); },
                       delay);
  }
  // The same with the delay first, as some call sites read more naturally.
  static engine::Sequence DelayAction(float delay, std::function<void()> action) {
    return DelayAction(std::move(action), delay);
  }

  // New size with the pivot point fixed: d = new - current; the lower-left offset moves by
  // -d * pivot and the upper-right offset by d * (1 - pivot), per axis.
  static void SetRectTransformSize(engine::RectTransform* rect, float width, float height);

  // Nothing for an absent object; at once when time <= 0; else after `time` seconds of
  // unscaled time, if the object still exists then.
  static void DestroyRealTime(engine::Object* object, float time);

  static void PauseGame();
  static void ResumeGame();
};
