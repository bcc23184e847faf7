// Registers the level-end and red packet panels with the layout loader, so the game scene
// builds them from their layouts under assets/ui.
#pragma once

class RewardLayouts {
 public:
  // Safe to call more than once.
  static void RegisterComponents();
};
