// Registers the client's UI components with the layout loader, and the layout folders as
// named resources, so scenes and Toast.Message can build panels from assets/ui.
#pragma once

class ClientLayouts {
 public:
  // Safe to call more than once.
  static void RegisterComponents();
  // Components, the sprite atlas and every layout of assets/ui as a resource.
  static void RegisterAll();
};
