// ButtonText: switches a button on or off together with the outlines of its labels.
#pragma once

namespace engine {
class Button;
}

class ButtonText {
 public:
  // Enables or disables the outline of every active direct child, then the button.
  static void interactable(engine::Button* button, bool on);
};
