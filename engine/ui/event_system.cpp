/*
 * Turns pointer samples into press, drag, release and click calls on the objects the UI raycast
 * finds. Process pulls a sample from the installed source, and ProcessSample runs the press, drag
 * and release steps in that order, with Release also clearing the press state. One event record
 * lives from press to release and goes to handlers by reference. Targets are held as Refs and
 * looked up again after handler calls, because a handler may destroy them.
 */
#include "engine/ui/event_system.h"

#include "engine/ui/ui_system.h"

#include <glm/geometric.hpp>

namespace engine {

EventSystem::EventSystem(UISystem& ui) : ui_(ui) {}

void EventSystem::Process() {
  if (!enabled || !source_) return;
  ProcessSample(source_());
}

bool EventSystem::IsPointerOverGameObject() const { return IsPointerOverGameObject(lastPosition_); }

bool EventSystem::IsPointerOverGameObject(glm::vec2 p) const { return ui_.RaycastTop(p) != nullptr; }

void EventSystem::ProcessSample(const PointerSample& s) {
  // Movement and delta must be computed before the stored positions are overwritten below.
  const bool moved = s.position != lastPosition_;
  data_.delta = pressed_ ? s.position - data_.position : glm::vec2(0);
  data_.position = s.position;
  lastPosition_ = s.position;

  if (s.down) {
    if (pressed_) Release(s);  // a lost release: close the old press first
    GameObject* hit = ui_.RaycastTop(s.position);
    data_ = PointerEventData{};
    data_.position = data_.pressPosition = s.position;
    data_.pointerCurrentRaycast = hit;
    data_.eligibleForClick = true;
    GameObject* press = ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(data_); });
    // An object that handles only clicks still becomes the press target, so Release can match it
    // and send the click.
    if (!press) press = GetEventHandler<IPointerClickHandler>(hit);
    press_ = Ref<GameObject>(press);
    // Set after the call above, so OnPointerDown handlers see a null pointerPress.
    data_.pointerPress = press;
    data_.rawPointerPress = hit;
    rawPress_ = Ref<GameObject>(hit);
    GameObject* drag = GetEventHandler<IDragHandler>(hit);
    drag_ = Ref<GameObject>(drag);
    if (drag) {
      Execute<IInitializePotentialDragHandler>(drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data_); });
    }
    pressed_ = true;
  }

  if (pressed_ && s.held && !s.down && !s.up && moved) {
    GameObject* drag = drag_.Get();
    data_.pointerPress = press_.Get();
    data_.pointerDrag = drag;
    // With a threshold of 10, a press at (100, 100) moved to (106, 108) is exactly 10 away and
    // starts the drag; the same sample then also sends OnDrag.
    if (drag && !data_.dragging && glm::distance(s.position, data_.pressPosition) >= dragThreshold) {
      Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data_); });
      // Set after the call, so OnBeginDrag still sees dragging as false.
      data_.dragging = true;
    }
    if (data_.dragging && drag_) {
      // Dragging something other than what was pressed cancels the press.
      if (press_ && press_.Get() != drag_.Get()) {
        Execute<IPointerUpHandler>(press_.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
        press_.Reset();
        rawPress_.Reset();
      }
      // Needed even when the pressed object is the one dragged, since the press then survives and
      // would otherwise click on release.
      data_.eligibleForClick = false;
      Execute<IDragHandler>(drag_.Get(), [&](IDragHandler& h) { h.OnDrag(data_); });
    }
  }

  if (s.up && pressed_) Release(s);
}

void EventSystem::Release(const PointerSample& s) {
  GameObject* hit = ui_.RaycastTop(s.position);
  data_.pointerCurrentRaycast = hit;
  data_.pointerPress = press_.Get();
  data_.pointerDrag = drag_.Get();
  // Empty when a drag cancelled the press or the object is gone; pointer-up and click are then
  // both skipped.
  if (GameObject* press = press_.Get()) {
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(hit);
    // OnPointerUp may have destroyed the object, so press_ is tested again. Pressing one button
    // and releasing over another finds a different handler and sends no click.
    if (press_ && press_.Get() == clickHandler && data_.eligibleForClick) {
      Execute<IPointerClickHandler>(clickHandler, [&](IPointerClickHandler& h) { h.OnPointerClick(data_); });
    }
  }
  if (data_.dragging && drag_) {
    Execute<IEndDragHandler>(drag_.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(data_); });
  }
  // Cleared after the callbacks, so OnEndDrag still sees dragging as true.
  data_.dragging = false;
  press_.Reset();
  rawPress_.Reset();
  drag_.Reset();
  pressed_ = false;
}

}  // namespace engine
