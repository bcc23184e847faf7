// ButtonClickEffect: gives its button the click sound, once.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/ui_event.h"

class ButtonClickEffect : public engine::Behaviour<ButtonClickEffect> {
 public:
  ButtonClickEffect() = default;
  ButtonClickEffect(const ButtonClickEffect& other) : engine::Behaviour<ButtonClickEffect>(other) {}
  // Adds the click sound to the button's click event (taking off an earlier one first);
  // nothing when the button is missing or disabled.
  void ResetClickSound();
  void Start() override { ResetClickSound(); }
  uint32_t UpdatePhases() const override { return 0; }

 private:
  engine::ListenerId listener_ = 0;
};
