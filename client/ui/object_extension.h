// ObjectExtension: null-safe invocation of callbacks. Server callbacks and delayed actions
// always go through it, so a callback that was never set, or whose object has since been
// destroyed, quietly does nothing.
#pragma once

#include "engine/core/object.h"

#include <functional>
#include <utility>

class ObjectExtension {
 public:
  static void IInvoke(const std::function<void()>& action) {
    if (action) action();
  }

  template <class... P, class... A>
  static void Invoke(const std::function<void(P...)>& action, A&&... args) {
    if (action) action(std::forward<A>(args)...);
  }

  // A callback bound to an engine object: it runs only while that object exists, the way a
  // delegate with a dead target is skipped.
  template <class T, class... P>
  static std::function<void(P...)> Bind(T* target, void (T::*method)(P...)) {
    if (target == nullptr || method == nullptr) return {};
    engine::Ref<T> ref(target);
    return [ref, method](P... args) {
      if (T* t = ref.Get()) (t->*method)(args...);
    };
  }
  template <class T, class F>
  static std::function<void()> Bind(T* target, F&& fn) {
    if (target == nullptr) return {};
    engine::Ref<T> ref(target);
    return [ref, fn = std::forward<F>(fn)]() {
      if (ref) fn();
    };
  }
};
