// RulePanel: a rules sheet that a reward panel opens over itself. Its owner shows and hides it,
// never the panel manager, and binds its close button.
#pragma once

#include "client/ui/ui_base.h"
#include "engine/core/object.h"

class RulePanel : public engine::Behaviour<RulePanel, UIBase> {
 public:
  RulePanel() { noStack = true; }
  bool IsPauseGame() override { return false; }
};
