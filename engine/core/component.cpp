/*
 * Implements the part of a component that leans on its surroundings: name, tag and transform come
 * from the game object, coroutines go to the current scheduler, and enabling is reported to the
 * current world. An unattached component falls back to its own name, a fixed tag and a null
 * transform.
 */
#include "engine/core/component.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "engine/core/world.h"

namespace engine {

namespace {
// tag() returns a reference, so the fallback has to outlive the call.
const std::string kNoTag = "Untagged";
}

Component::Component() = default;

Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() = default;

const std::string& Component::name() const { return gameObject_ ? gameObject_->name() : Object::name(); }

void Component::SetName(std::string name) {
  if (gameObject_ != nullptr) {
    gameObject_->SetName(std::move(name));
  } else {
    Object::SetName(std::move(name));
  }
}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::tag() const { return gameObject_ ? gameObject_->tag() : kNoTag; }

bool Component::CompareTag(std::string_view tag) const { return gameObject_ && gameObject_->CompareTag(tag); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The new setting is stored even when no hook can run yet, as on an inactive object or before
  // Awake.
  if (gameObject_ == nullptr || !gameObject_->activeInHierarchy() || !awoken_ || destroyedCalled_) return;
  World& world = World::Current();
  if (enabled && !live_) {
    // Set before the hook runs, so an OnEnable that disables its own component still gets a
    // matching OnDisable.
    live_ = true;
    world.OnComponentLive(this);
    OnEnable();
  } else if (!enabled && live_) {
    live_ = false;
    world.OnComponentNotLive(this);
    OnDisable();
  }
}

TaskHandle Component::StartCoroutine(Routine routine) {
  if (gameObject_ == nullptr || !gameObject_->activeInHierarchy()) {
    Log::Error("Coroutine couldn't be started because the game object '{}' is inactive",
               gameObject_ ? gameObject_->name() : name());
    return {};
  }
  // Passing this as the owner is what lets StopAllCoroutines find the routine.
  return Scheduler::Current().Start(std::move(routine), this, true);
}

void Component::StopCoroutine(TaskHandle handle) { Scheduler::Current().Cancel(handle); }

void Component::StopAllCoroutines() { Scheduler::Current().CancelOwner(this); }

namespace {
std::string Demangle(const char* name) {
  int status = 0;
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  // Text that is not a mangled name, such as the phrase Clone passes for uncopyable types, comes
  // back unchanged.
  std::string out = (status == 0 && readable != nullptr) ? readable : name;
  // The demangler allocates with malloc; freeing null after a failure is harmless.
  std::free(readable);
  return out;
}
}  // namespace

void LogCloneRefused(const char* actual, const char* expected) {
  Log::Error("Instantiate: component of type {} cannot be copied as {}; give it its own Clone", Demangle(actual),
             Demangle(expected));
}

}  // namespace engine
