/*
 * Keeps label outlines in step with the button's state; a null button is ignored, and inactive
 * children keep the outline state they had.
 */
#include "client/ui/button_text.h"

#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

void ButtonText::interactable(engine::Button* button, bool on) {
  if (button == nullptr) return;
  for (engine::Transform* child : button->transform()->children()) {
    if (!child->gameObject()->activeSelf()) continue;
    if (auto* outline = child->gameObject()->GetComponent<engine::Outline>()) outline->SetEnabled(on);
  }
  button->SetInteractable(on);
}
