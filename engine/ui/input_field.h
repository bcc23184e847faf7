// InputField: a one-box text entry. A tap focuses it; while focused, the frame's typed text and
// Backspace (from the window's text input, or injected by tests and bots) change its value. Every change
// runs onValueChanged with the new value; losing focus runs onEndEdit. The value is shown in
// its text component, which a caller may make transparent to show the value some other way.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_event.h"

#include <string>

namespace engine {

class Text;

class InputField : public Behaviour<InputField>, public IPointerClickHandler {
 public:
  Ref<Text> textComponent;
  UIEvent<const std::string&> onValueChanged;
  UIEvent<const std::string&> onEndEdit;
  int characterLimit = 0;  // code points; 0 for none

  // The field with focus, if any: where typed text goes.
  static InputField* Focused();

  const std::string& text() const { return text_; }
  // Replaces the value (cut to the limit); listeners run only when it changed.
  void SetText(const std::string& value);
  // Typed text, added at the end while focused.
  void Type(const std::string& typed);
  // Removes the last character while focused.
  void Backspace();

  bool isFocused() const;
  void ActivateInputField();
  void DeactivateInputField();

  void OnPointerClick(PointerEventData& e) override;
  // While focused: this frame's typed text, Backspace, and Return to end the edit.
  void Update() override;
  void OnDisable() override;
  void OnCloned(const CloneMap& map) override;

 private:
  std::string text_;
};

}  // namespace engine
