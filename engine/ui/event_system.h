// EventSystem: turns the pointer into UI events on the top-most raycast target.
//
// Press goes to the first object, from the hit upwards, that handles presses (or clicks);
// release goes back to that same object, and a click follows when the pointer is released
// over the same click handler and no drag started in between. A drag begins once the pointer
// moved `dragThreshold` pixels from the press, on the first object upwards that handles
// drags; from then on the press no longer turns into a click.
#pragma once

#include "engine/core/object.h"

#include <glm/glm.hpp>

#include <functional>

namespace engine {

class GameObject;
class UISystem;

struct PointerEventData {
  glm::vec2 position{0};
  glm::vec2 pressPosition{0};
  glm::vec2 delta{0};
  GameObject* pointerCurrentRaycast = nullptr;  // what the pointer is over now
  GameObject* pointerPress = nullptr;
  GameObject* rawPointerPress = nullptr;
  GameObject* pointerDrag = nullptr;
  bool dragging = false;
  bool eligibleForClick = false;
  bool used = false;
  void Use() { used = true; }
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

// One pointer's state for a frame: pressed this frame, held, released this frame.
struct PointerSample {
  bool down = false;
  bool held = false;
  bool up = false;
  glm::vec2 position{0};
};

class EventSystem {
 public:
  explicit EventSystem(UISystem& ui);

  // Where the pointer comes from each frame; the input module installs its state here.
  using PointerSource = std::function<PointerSample()>;
  void SetPointerSource(PointerSource source) { source_ = std::move(source); }

  // Reads the pointer source and delivers this frame's events.
  void Process();
  // Delivers the events for one sample (tests and bots may feed samples directly).
  void ProcessSample(const PointerSample& sample);

  // Whether the pointer's last position lies over a raycast target.
  bool IsPointerOverGameObject() const;
  bool IsPointerOverGameObject(glm::vec2 screenPoint) const;

  float dragThreshold = 10;
  bool enabled = true;

  // The first object, from `go` upwards, with an active and enabled component of type I.
  template <class I>
  static GameObject* GetEventHandler(GameObject* go);
  // Calls `fn` on every active and enabled component of type I on the first such object
  // from `go` upwards; returns that object.
  template <class I, class F>
  static GameObject* ExecuteHierarchy(GameObject* go, F&& fn);
  template <class I, class F>
  static bool Execute(GameObject* go, F&& fn);

 private:
  void Release(const PointerSample& s);
  UISystem& ui_;
  PointerSource source_;
  PointerEventData data_;
  Ref<GameObject> press_, rawPress_, drag_;
  bool pressed_ = false;
  glm::vec2 lastPosition_{-1e9f};
};

}  // namespace engine

#include "engine/core/game_object.h"

namespace engine {

template <class I, class F>
bool EventSystem::Execute(GameObject* go, F&& fn) {
  if (!go || !go->activeInHierarchy()) return false;
  bool handled = false;
  // A handler may add or remove components; collect first.
  std::vector<I*> targets;
  for (const auto& c : go->components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<I*>(c.get())) targets.push_back(h);
  }
  Ref<GameObject> alive(go);
  for (I* h : targets) {
    if (!alive) break;
    fn(*h);
    handled = true;
  }
  return handled;
}

template <class I>
GameObject* EventSystem::GetEventHandler(GameObject* go) {
  for (Transform* t = go ? go->transform() : nullptr; t != nullptr; t = t->parent()) {
    for (const auto& c : t->gameObject()->components()) {
      if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return t->gameObject();
    }
  }
  return nullptr;
}

template <class I, class F>
GameObject* EventSystem::ExecuteHierarchy(GameObject* go, F&& fn) {
  GameObject* target = GetEventHandler<I>(go);
  if (target) Execute<I>(target, fn);
  return target;
}

}  // namespace engine
