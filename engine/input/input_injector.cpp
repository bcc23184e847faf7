/*
 * Turns each call into an event at the back of the current engine's queue. Button, finger and key
 * state stay as they are until InputSystem::Sample takes the events out in the same order; only
 * Reset acts at once.
 */
#include "engine/input/input_injector.h"

#include "engine/input/input_system.h"

namespace engine {

namespace {
using Kind = InputSystem::Event::Kind;
// The id slot carries a button, finger or key depending on the kind, and the position slot also
// carries the scroll delta.
void Q(Kind kind, int id, const glm::vec2& position) { InputSystem::Current().Queue({kind, id, position}); }
}  // namespace

void InputInjector::Press(const glm::vec2& screen, int button) { Q(Kind::MouseDown, button, screen); }
void InputInjector::Move(const glm::vec2& screen) { Q(Kind::MouseMove, 0, screen); }
void InputInjector::Release(const glm::vec2& screen, int button) { Q(Kind::MouseUp, button, screen); }
void InputInjector::Scroll(const glm::vec2& delta) { Q(Kind::Scroll, 0, delta); }
void InputInjector::TouchBegin(int fingerId, const glm::vec2& screen) { Q(Kind::TouchBegin, fingerId, screen); }
void InputInjector::TouchMove(int fingerId, const glm::vec2& screen) { Q(Kind::TouchMove, fingerId, screen); }
void InputInjector::TouchEnd(int fingerId, const glm::vec2& screen) { Q(Kind::TouchEnd, fingerId, screen); }
// Sample ignores the position of a cancel, so the touch keeps its last one.
void InputInjector::TouchCancel(int fingerId) { Q(Kind::TouchCancel, fingerId, glm::vec2(0.0f)); }
void InputInjector::KeyDown(KeyCode key) { Q(Kind::KeyDown, static_cast<int>(key), glm::vec2(0.0f)); }
void InputInjector::KeyUp(KeyCode key) { Q(Kind::KeyUp, static_cast<int>(key), glm::vec2(0.0f)); }
void InputInjector::TypeText(const std::string& utf8) {
  // Empty text would change nothing yet still raise pendingCount.
  if (!utf8.empty()) InputSystem::Current().Queue({Kind::Text, 0, glm::vec2(0.0f), utf8});
}
void InputInjector::Reset() { InputSystem::Current().Reset(); }
size_t InputInjector::pendingCount() { return InputSystem::Current().pendingCount(); }

}  // namespace engine
