// InviteLayouts: the invitation pages from their layouts under assets/ui, gathered under one
// object that carries their InviteController.
#pragma once

namespace engine {
class GameObject;
}
class UIManager;

namespace Com::Invite {

class InviteLayouts {
 public:
  // Safe to call more than once.
  static void RegisterComponents();
  // Builds the page set under the canvas and hands its pages to the panel manager.
  static engine::GameObject* Build(engine::GameObject* canvas, UIManager* ui);
};

}  // namespace Com::Invite
