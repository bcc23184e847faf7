// PromptPanel: a panel with one message and an OK button (the limit prompt, ShowLimit).
#pragma once

#include "client/ui/ui_base.h"

namespace engine {
class Button;
class Text;
}

class PromptPanel : public engine::Behaviour<PromptPanel, UIBase> {
 public:
  engine::Ref<engine::RectTransform> content;  // holds the message; also what animates
  engine::Ref<engine::Text> text;
  engine::Ref<engine::Button> okButton;  // its click closes the panel

  void SetOkButton(engine::Button* button);
  void Awake() override;

  // A text fills the message; anything else empties it.
  void OnShow(const std::any& data) override;
  void OnOKClicked();
  engine::RectTransform* GetAniRectTransform() override;
  void OnCloned(const engine::CloneMap& map) override;
  uint32_t UpdatePhases() const override { return 0; }
};
