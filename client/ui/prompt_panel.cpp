/*
 * Fills a one-message panel from the payload its opener passes and closes the top panel when the
 * button is clicked.
 */
#include "client/ui/prompt_panel.h"

#include "client/ui/ui_manager.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

void PromptPanel::OnShow(const std::any& data) {
  std::string message;
  // The pointer form of any_cast returns null on a type mismatch, so an empty or foreign payload
  // leaves the message blank instead of throwing.
  if (const auto* s = std::any_cast<std::string>(&data)) message = *s;
  else if (const auto* c = std::any_cast<const char*>(&data); c && *c) message = *c;
  if (engine::Text* t = text.Get()) t->SetText(message);
  // Rebuilt now because UIBase::Show calls OnShow before PlayEnter, whose slide reads this
  // rectangle's width.
  if (engine::RectTransform* c = content.Get()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(c);
}

void PromptPanel::OnOKClicked() { UIManager::Back(true); }

engine::RectTransform* PromptPanel::GetAniRectTransform() { return content.Get(); }

void PromptPanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(content);
  map.Remap(text);
  map.Remap(okButton);
}

void PromptPanel::SetOkButton(engine::Button* button) {
  if (engine::Button* old = okButton.Get()) old->onClick.RemoveListener(this, &PromptPanel::OnOKClicked);
  okButton = engine::Ref<engine::Button>(button);
  if (button) button->onClick.AddListener(this, &PromptPanel::OnOKClicked);
}

// A copy made from the layout's template wires its own button.
void PromptPanel::Awake() {
  if (engine::Button* b = okButton.Get()) b->onClick.AddListener(this, &PromptPanel::OnOKClicked);
}
