// Registers the start-up's components (Splash, UpgradePanel, LoadingServer) with the layout
// loader, so the splash scene and the waiting overlay are built from assets/ui.
#pragma once

class StartupLayouts {
 public:
  // Safe to call more than once.
  static void RegisterComponents();
};
