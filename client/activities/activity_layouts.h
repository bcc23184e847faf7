// Registers the activities' panels with the layout loader and builds them in the game scene
// from their layouts under assets/ui.
#pragma once

namespace engine {
class GameObject;
}
class UIManager;

class ActivityLayouts {
 public:
  // Safe to call more than once.
  static void RegisterComponents();
  // The blind box and flash sale panels under `canvas`, handed to the panel manager.
  static void BuildPanels(engine::GameObject* canvas, UIManager* ui);
};
