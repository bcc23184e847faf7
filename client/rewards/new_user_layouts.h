// Registers the new-user task board and the first-time hints with the layout loader, so the
// game scene builds them from their layouts under assets/ui.
#pragma once

class NewUserLayouts {
 public:
  // Safe to call more than once.
  static void RegisterComponents();
};
