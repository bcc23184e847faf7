// Registers the slot machine's panels and parts with the layout loader, so the game scene
// builds them from SlotsPanel.json, SlotsRewardPanel.json and SlotsListPanel.json.
#pragma once

namespace engine {
class GameObject;
}
class UIManager;

class SlotsLayouts {
 public:
  // Safe to call more than once.
  static void RegisterComponents();
  // Builds the three panels under `canvas` and hands them to `ui` by their field names.
  static void AddPanels(engine::GameObject* canvas, UIManager* ui);
};
