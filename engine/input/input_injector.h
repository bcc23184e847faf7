// InputInjector: the one way input enters the engine, for the desktop host, tests and bots.
// Events queue up and take effect in the next frame's input phase (see Input).
#pragma once

#include <glm/vec2.hpp>

#include <string>

#include "engine/input/input.h"

namespace engine {

class InputInjector {
 public:
  // Mouse (button 0 is the primary button).
  static void Press(const glm::vec2& screen, int button = 0);
  static void Move(const glm::vec2& screen);
  static void Release(const glm::vec2& screen, int button = 0);
  static void Scroll(const glm::vec2& delta);

  // Touches by finger id.
  static void TouchBegin(int fingerId, const glm::vec2& screen);
  static void TouchMove(int fingerId, const glm::vec2& screen);
  static void TouchEnd(int fingerId, const glm::vec2& screen);
  static void TouchCancel(int fingerId);

  static void KeyDown(KeyCode key);
  static void KeyUp(KeyCode key);
  // Text typed on a keyboard, as the window's text input delivers it.
  static void TypeText(const std::string& utf8);

  // Drops queued events and releases everything held, without Up events.
  static void Reset();
  static size_t pendingCount();
};

}  // namespace engine
