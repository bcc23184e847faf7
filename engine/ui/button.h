// Button: a clickable UI object. A click (press and release over it, no drag in between)
// runs its listeners while it is interactable — its own flag and every canvas group above.
// Disabled buttons show their target graphic tinted with disabledColor.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_event.h"

#include <glm/glm.hpp>

namespace engine {

class Graphic;

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  // Own flag, and no canvas group above turns interaction off.
  bool IsInteractable() const;

  Graphic* targetGraphic() const { return targetGraphic_.Get(); }
  void SetTargetGraphic(Graphic* g);

  glm::vec4 normalColor{1, 1, 1, 1};
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
  glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool isPressed() const { return pressed_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnCloned(const CloneMap& map) override;
  uint32_t UpdatePhases() const override { return 0; }

 protected:
  void ApplyTint();
  Ref<Graphic> targetGraphic_;
  bool interactable_ = true;
  bool pressed_ = false;
};

class Button : public Behaviour<Button, Selectable>, public IPointerClickHandler {
 public:
  UIEvent<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  // Copies keep no listeners: code that wired the original does not run for the copy.
  Button() = default;
  Button(const Button& other);
};

}  // namespace engine
