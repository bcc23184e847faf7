// Component: behaviour attached to a GameObject, with Unity's lifecycle.
//
//   Awake        once, when the object is first active in the hierarchy (at AddComponent
//                if it already is)
//   OnEnable     each time the component becomes enabled on an active object
//   Start        once, before the component's first Update (or FixedUpdate)
//   FixedUpdate  per fixed step (50 Hz by default), before physics
//   Update       once per frame
//   LateUpdate   once per frame, after routines and tweens
//   OnDisable    each time it stops being enabled and active, and before OnDestroy
//   OnDestroy    once, when destroyed, if Awake ran
//
// Copying for Instantiate: derive from Behaviour<Self> to get a memberwise Clone for free.
// A memberwise copy keeps every Ref and pointer as it was, still naming the original's
// objects. References into the copied tree are remapped only where the component says so,
// in OnCloned, through the CloneMap (map.Remap(field) for each such field); references to
// objects outside the copied tree stay as they are, as in Unity.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class CloneMap;
class Collider;
class Collision;

// Which per-frame calls a component receives; lets the loop skip empty virtual calls.
enum UpdatePhase : uint32_t {
  kPhaseUpdate = 1u << 0,
  kPhaseFixedUpdate = 1u << 1,
  kPhaseLateUpdate = 1u << 2,
  kPhaseAll = kPhaseUpdate | kPhaseFixedUpdate | kPhaseLateUpdate,
};

class Component : public Object {
 public:
  Component();
  // Copies the settings (name, enabled) but none of the runtime state: the copy is unattached.
  Component(const Component& other);
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  // As in Unity, a component's name is its object's name (its own until it is attached).
  const std::string& name() const;
  void SetName(std::string name);
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy, and Awake has run.
  bool isActiveAndEnabled() const { return live_; }

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  // Runs the routine's first part now and the rest as it is resumed; it stops when this
  // component is destroyed or its object is deactivated.
  TaskHandle StartCoroutine(Routine routine);
  void StopCoroutine(TaskHandle handle);
  void StopAllCoroutines();

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool hasFocus) {}
  virtual void OnApplicationPause(bool paused) {}

  // Physics messages, sent by the physics module (core knows nothing of them).
  virtual void OnTriggerEnter(Collider* other) {}
  virtual void OnTriggerStay(Collider* other) {}
  virtual void OnTriggerExit(Collider* other) {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnCollisionExit(const Collision& collision) {}

  // The copy Instantiate attaches to the new object; nullptr means "cannot be copied".
  virtual std::unique_ptr<Component> Clone() const = 0;
  // Called on the copy once the whole tree is copied, before its Awake.
  virtual void OnCloned(const CloneMap& map) {}
  // Called on the components of a copy's root once Instantiate has given it its parent and
  // place; `positioned` tells whether the caller chose the position.
  virtual void OnInstantiated(bool positioned) {}
  virtual uint32_t UpdatePhases() const { return kPhaseAll; }

  bool started() const { return started_; }
  bool awoken() const { return awoken_; }

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;        // OnEnable delivered and OnDisable not yet
  bool destroyedCalled_ = false;
  int32_t slots_[4] = {-1, -1, -1, -1};  // positions in the world's per-phase lists
};

namespace detail {
// A phase counts as used when the hook resolves to something other than Component's own.
// A hook that cannot be named from here was redeclared non-public, hence overridden.
template <class Derived>
constexpr uint32_t ComputePhases() {
  uint32_t mask = 0;
  if constexpr (requires { &Derived::Update; }) {
    if constexpr (!std::is_same_v<decltype(&Derived::Update), void (Component::*)()>) mask |= kPhaseUpdate;
  } else {
    mask |= kPhaseUpdate;
  }
  if constexpr (requires { &Derived::FixedUpdate; }) {
    if constexpr (!std::is_same_v<decltype(&Derived::FixedUpdate), void (Component::*)()>) mask |= kPhaseFixedUpdate;
  } else {
    mask |= kPhaseFixedUpdate;
  }
  if constexpr (requires { &Derived::LateUpdate; }) {
    if constexpr (!std::is_same_v<decltype(&Derived::LateUpdate), void (Component::*)()>) mask |= kPhaseLateUpdate;
  } else {
    mask |= kPhaseLateUpdate;
  }
  return mask;
}
}  // namespace detail

// CRTP helper: memberwise Clone and exact per-frame phases. A class deriving from another
// component writes `class Panel : public engine::Behaviour<Panel, UIBase>`; one that does not
// re-derive is still copied as its own type only if it overrides Clone, so a mismatch is
// caught at run time (logged, copy refused) rather than silently slicing.
template <class Derived, class Base = Component>
class Behaviour : public Base {
 public:
  using Base::Base;

  std::unique_ptr<Component> Clone() const override {
    if (typeid(*this) != typeid(Derived)) return CloneMismatch(typeid(*this).name(), typeid(Derived).name());
    if constexpr (std::is_copy_constructible_v<Derived>) {
      return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    } else {
      return CloneMismatch(typeid(Derived).name(), "a copyable type");
    }
  }

  uint32_t UpdatePhases() const override {
    if (typeid(*this) != typeid(Derived)) return kPhaseAll;
    return detail::ComputePhases<Derived>();
  }

 private:
  static std::unique_ptr<Component> CloneMismatch(const char* actual, const char* expected);
};

void LogCloneRefused(const char* actual, const char* expected);

template <class Derived, class Base>
std::unique_ptr<Component> Behaviour<Derived, Base>::CloneMismatch(const char* actual, const char* expected) {
  LogCloneRefused(actual, expected);
  return nullptr;
}

}  // namespace engine

// GameObject (and with it Transform) completes the component templates above.
#ifndef ENGINE_CORE_TRANSFORM_INCLUDING_COMPONENT
#include "engine/core/game_object.h"
#endif
