// RedeemPanel: a dormant panel; nothing opens it. It only reports its two buttons and closes.
#pragma once

#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class RectTransform;
class Text;
}  // namespace engine

class RedeemPanel : public engine::Behaviour<RedeemPanel, UIBase> {
 public:
  engine::Ref<engine::Text> chips;
  engine::Ref<engine::Text> money;
  int64_t moneyCount = -1;
  int64_t chipsCount = -1;
  engine::Ref<engine::Button> cashButton;
  engine::Ref<engine::Button> redeemButton;
  engine::Ref<engine::Button> closeButton;

  void Awake() override;
  void OnCash();
  void OnRedeem();
  void OnCloseClick();
  engine::RectTransform* GetAniRectTransform() override;
  void OnCloned(const engine::CloneMap& map) override;

 private:
  bool wired_ = false;
};
