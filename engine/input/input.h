// Input: pointer, touch and key state for the current frame, Unity style.
//
// State changes once a frame, in the frame's input phase, from events the host (SDL window)
// or a test or bot (InputInjector) queued since. A press and a release queued before the
// same frame are seen in two frames, Down then Up, so no tap is ever lost between frames.
// The first touch also drives mouse button 0 and mousePosition, as on a phone, so code
// written against the mouse works with a finger. Positions are screen pixels, origin at
// the bottom-left.
#pragma once

#include <functional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  glm::vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

// The keys the game and the desktop build use; Escape is the phone's back button.
enum class KeyCode { Escape, Space, Return, Backspace, Tab, LeftArrow, RightArrow, UpArrow, DownArrow, F1, F2, kCount };

class Input {
 public:
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  // z is always 0.
  static glm::vec3 mousePosition();
  static glm::vec2 mouseScrollDelta();

  static int touchCount();
  // Touches in the order they began; an index out of range gives a default touch (and an error).
  static Touch GetTouch(int index);

  static bool GetKeyDown(KeyCode key);
  static bool GetKey(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKeyDown();
  // The text typed this frame (UTF-8), empty when none.
  static const std::string& inputString();

  // Whether the pointer (a finger id, or -1 for the mouse) is over UI that takes it. The
  // UI module installs the query; without one nothing is over UI.
  static bool IsPointerOverUI(int pointerId = -1);
  using OverUIQuery = std::function<bool(const glm::vec2& screenPosition, int pointerId)>;
  static void SetOverUIQuery(OverUIQuery query);

  // Whether the first touch also drives mouse button 0 (on by default).
  static bool simulateMouseWithTouches();
  static void SetSimulateMouseWithTouches(bool simulate);
};

}  // namespace engine
