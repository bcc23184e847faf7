/*
 * Tracks the pressed and interactable state of a UI control, shows it as a tint on a target
 * graphic, and runs click listeners. State changes go through ApplyTint, where disabled wins over
 * pressed and pressed over normal.
 */
#include "engine/ui/button.h"

#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {

void Selectable::SetInteractable(bool on) {
  if (on == interactable_) return;
  interactable_ = on;
  // Otherwise the control would look pressed when switched on again.
  if (!on) pressed_ = false;
  ApplyTint();
}

bool Selectable::IsInteractable() const {
  if (!interactable_) return false;
  for (Transform* t = transform(); t != nullptr; t = t->parent()) {
    for (const auto& c : t->gameObject()->components()) {
      auto* g = dynamic_cast<CanvasGroup*>(c.get());
      if (!g || !g->isActiveAndEnabled()) continue;
      // Tested before ignoreParentGroups: a group that blocks interaction does so even if it
      // ignores its parents, while one that allows it can end the climb early.
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) return true;
    }
  }
  return true;
}

void Selectable::SetTargetGraphic(Graphic* g) {
  // Gives the old graphic its plain white tint back, since nothing here will update it again.
  if (Graphic* old = targetGraphic_.Get()) old->SetTint(glm::vec4(1));
  targetGraphic_ = Ref<Graphic>(g);
  ApplyTint();
}

void Selectable::Awake() {
  if (!targetGraphic_) targetGraphic_ = Ref<Graphic>(GetComponent<Graphic>());
}

void Selectable::OnEnable() { ApplyTint(); }

void Selectable::OnDisable() { pressed_ = false; }

void Selectable::OnCloned(const CloneMap& map) {
  map.Remap(targetGraphic_);
  pressed_ = false;
}

void Selectable::ApplyTint() {
  Graphic* g = targetGraphic_.Get();
  if (!g) return;
  g->SetTint(!IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor);
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (!IsInteractable()) return;
  pressed_ = true;
  ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData& e) {
  pressed_ = false;
  ApplyTint();
}

// onClick is left out of the initialiser list, so it starts empty while the base state is copied.
Button::Button(const Button& other) : Behaviour<Button, Selectable>(other) {}

void Button::OnPointerClick(PointerEventData& e) {
  // Checked again because the state may have changed since the press.
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

}  // namespace engine
