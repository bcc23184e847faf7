/*
 * Holds the edited string and routes keyboard input to the one field that has focus. Focus is a
 * single static reference shared by the fields, so activating one first ends the edit of another.
 * Typing and deleting both go through SetText, which applies the limit, updates the shown text and
 * then tells listeners.
 */
#include "engine/ui/input_field.h"

#include "engine/core/object_ops.h"
#include "engine/input/input.h"
#include "engine/render/font.h"
#include "engine/ui/text.h"

namespace engine {

namespace {
Ref<InputField>& FocusedField() {
  static Ref<InputField> focused;
  return focused;
}
}  // namespace

InputField* InputField::Focused() { return FocusedField().Get(); }

bool InputField::isFocused() const { return FocusedField().Get() == this; }

void InputField::SetText(const std::string& value) {
  std::string next = value;
  if (characterLimit > 0) {
    // The limit counts code points, so the bytes are decoded before cutting: with a limit of 3,
    // "añbc" becomes "añb", which is four bytes.
    std::u32string points = DecodeUtf8(value);
    if (points.size() > static_cast<size_t>(characterLimit)) {
      points.resize(static_cast<size_t>(characterLimit));
      next = EncodeUtf8(points);
    }
  }
  if (next == text_) return;
  text_ = std::move(next);
  if (textComponent) textComponent->SetText(text_);
  onValueChanged.Invoke(text_);
}

void InputField::Type(const std::string& typed) {
  if (!isFocused() || typed.empty()) return;
  SetText(text_ + typed);
}

void InputField::Backspace() {
  if (!isFocused() || text_.empty()) return;
  std::u32string points = DecodeUtf8(text_);
  points.pop_back();
  SetText(EncodeUtf8(points));
}

void InputField::ActivateInputField() {
  InputField* previous = Focused();
  if (previous == this) return;
  // This must come before the reference moves, because DeactivateInputField does nothing on a
  // field without focus.
  if (previous) previous->DeactivateInputField();
  FocusedField() = Ref<InputField>(this);
}

void InputField::DeactivateInputField() {
  if (!isFocused()) return;
  // Focus is dropped before the listeners run, so a listener that deactivates the field again
  // returns early and onEndEdit does not repeat.
  FocusedField() = Ref<InputField>();
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::Update() {
  if (!isFocused()) return;
  // Text goes first, so a Backspace in the same frame removes its last character, and Return comes
  // last so onEndEdit gets the final value.
  Type(Input::inputString());
  if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
  if (Input::GetKeyDown(KeyCode::Return)) DeactivateInputField();
}

void InputField::OnDisable() { DeactivateInputField(); }

void InputField::OnCloned(const CloneMap& map) { map.Remap(textComponent); }

}  // namespace engine
