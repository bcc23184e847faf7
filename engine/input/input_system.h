// InputSystem: the per-engine input state behind Input and InputInjector, sampled in the
// engine's input phase.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"

namespace engine {

class InputSystem final : public Subsystem {
 public:
  struct Event {
    enum class Kind { MouseDown, MouseUp, MouseMove, Scroll, TouchBegin, TouchMove, TouchEnd, TouchCancel, KeyDown, KeyUp, Text };
    Kind kind;
    int id = 0;  // button, finger or key
    glm::vec2 position{0.0f};
    std::string text{};  // typed text (UTF-8)
  };

  static constexpr int kButtons = 3;
  static constexpr int kKeys = static_cast<int>(KeyCode::kCount);

  explicit InputSystem(Engine& engine);
  ~InputSystem() override;
  static InputSystem& Current();

  void Queue(const Event& event) { queue_.push_back(event); }
  // Applies queued events up to the first one that would change something twice this frame.
  void Sample();
  void Reset();
  size_t pendingCount() const { return queue_.size(); }

  bool buttonDown(int b) const { return Valid(b) && down_[static_cast<size_t>(b)]; }
  bool buttonHeld(int b) const { return Valid(b) && held_[static_cast<size_t>(b)]; }
  bool buttonUp(int b) const { return Valid(b) && up_[static_cast<size_t>(b)]; }
  glm::vec2 mousePosition() const { return mouse_; }
  glm::vec2 scroll() const { return scroll_; }
  const std::vector<Touch>& touches() const { return touches_; }
  bool keyDown(KeyCode k) const { return keysDown_[Key(k)]; }
  bool keyHeld(KeyCode k) const { return keysHeld_[Key(k)]; }
  bool keyUp(KeyCode k) const { return keysUp_[Key(k)]; }
  bool anyKeyDown() const;
  const std::string& inputString() const { return inputString_; }

  Input::OverUIQuery overUI;
  bool simulateMouse = true;

 private:
  static bool Valid(int b) { return b >= 0 && b < kButtons; }
  static size_t Key(KeyCode k) { return static_cast<size_t>(k); }
  Touch* FindTouch(int fingerId);

  Engine& engine_;
  Engine::HookId hook_ = 0;
  std::deque<Event> queue_;
  std::array<bool, kButtons> down_{}, held_{}, up_{};
  std::array<bool, kKeys> keysDown_{}, keysHeld_{}, keysUp_{};
  glm::vec2 mouse_{0.0f};
  glm::vec2 scroll_{0.0f};
  std::string inputString_;
  std::vector<Touch> touches_;
  bool mouseFromTouch_ = false;  // button 0 is held because of a touch
};

}  // namespace engine
