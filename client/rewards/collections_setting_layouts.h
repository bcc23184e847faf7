// Registers the collections and settings panels (and the rules sheet they open) with the
// layout loader, so the game scene builds them from assets/ui.
#pragma once

class CollectionsSettingLayouts {
 public:
  // Safe to call more than once.
  static void RegisterComponents();
};
