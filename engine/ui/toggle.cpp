/*
 * Keeps a toggle's on flag, its graphic's active state and its group's member list in step. A
 * change of the flag goes through Set, which asks the group first, then tells it, then updates the
 * graphic and fires the event. The group switches its other members off through their own setters,
 * so their graphics and events follow too.
 */
#include "engine/ui/toggle.h"

#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/ui/graphic.h"

namespace engine {

// The copy starts with no listeners and is not yet in the group's list; OnCloned registers it
// after remapping its references.
Toggle::Toggle(const Toggle& other)
    : Behaviour<Toggle, Selectable>(other), isOn_(other.isOn_), graphic_(other.graphic_), group_(other.group_) {}

void Toggle::SetGraphic(Graphic* g) {
  graphic_ = Ref<Graphic>(g);
  ShowState();
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.Get()) old->Unregister(this);
  group_ = Ref<ToggleGroup>(group);
  if (group) {
    group->Register(this);
    if (isOn_) group->NotifyToggleOn(this);
  }
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  ToggleGroup* g = group_.Get();
  // In a group that must keep one toggle on, only turning another one on switches this off.
  if (!on && g && !g->allowSwitchOff) return;
  isOn_ = on;
  if (on && g) g->NotifyToggleOn(this, notify);
  ShowState();
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowState() {
  if (Graphic* g = graphic_.Get()) g->gameObject()->SetActive(isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::OnCloned(const CloneMap& map) {
  Selectable::OnCloned(map);
  map.Remap(graphic_);
  map.Remap(group_);
  if (ToggleGroup* g = group_.Get()) g->Register(this);
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.Get()) g->Unregister(this);
}

void ToggleGroup::Register(Toggle* t) {
  for (const auto& r : toggles_) {
    if (r.Get() == t) return;
  }
  toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
  // Entries whose toggle no longer exists are swept out as well.
  std::erase_if(toggles_, [&](const Ref<Toggle>& r) { return !r || r.Get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool notify) {
  // Walk a copy: listeners fired below may register or unregister toggles, which would invalidate
  // iterators into toggles_.
  const auto toggles = toggles_;
  const bool keep = allowSwitchOff;
  allowSwitchOff = true;  // let the others switch off through their own setter
  for (const auto& r : toggles) {
    Toggle* t = r.Get();
    if (!t || t == on || !t->isOn()) continue;
    if (notify) t->SetIsOn(false);
    else t->SetIsOnWithoutNotify(false);
  }
  allowSwitchOff = keep;
}

bool ToggleGroup::AnyTogglesOn() const {
  for (const auto& r : toggles_) {
    if (r && r->isOn()) return true;
  }
  return false;
}

}  // namespace engine
