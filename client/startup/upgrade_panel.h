// UpgradePanel: the splash's upgrade panel, with its download and cancel buttons. The splash
// shows and hides it directly, not through the panel stack, and it holds no game time.
#pragma once

#include "client/ui/ui_base.h"

class UpgradePanel : public engine::Behaviour<UpgradePanel, UIBase> {
 public:
  bool IsPauseGame() override { return false; }
  uint32_t UpdatePhases() const override { return 0; }
};
