/*
 * Answers the static input queries from the InputSystem of the current engine, so no input state
 * lives here. Most calls only forward; GetTouch adds a range check, and IsPointerOverUI picks the
 * position to test before it asks the installed query.
 */
#include "engine/input/input.h"

#include "engine/core/log.h"
#include "engine/input/input_system.h"

namespace engine {

namespace {
// Looked up on every call, so answers follow whichever engine is current.
InputSystem& S() { return InputSystem::Current(); }
}  // namespace

bool Input::GetMouseButtonDown(int button) { return S().buttonDown(button); }
bool Input::GetMouseButton(int button) { return S().buttonHeld(button); }
bool Input::GetMouseButtonUp(int button) { return S().buttonUp(button); }
glm::vec3 Input::mousePosition() { return glm::vec3(S().mousePosition(), 0.0f); }
glm::vec2 Input::mouseScrollDelta() { return S().scroll(); }

int Input::touchCount() { return static_cast<int>(S().touches().size()); }

Touch Input::GetTouch(int index) {
  const auto& touches = S().touches();
  if (index < 0 || index >= static_cast<int>(touches.size())) {
    Log::Error("Input::GetTouch: index {} out of range ({} touches)", index, touches.size());
    return Touch{};
  }
  return touches[static_cast<size_t>(index)];
}

bool Input::GetKeyDown(KeyCode key) { return S().keyDown(key); }
bool Input::GetKey(KeyCode key) { return S().keyHeld(key); }
bool Input::GetKeyUp(KeyCode key) { return S().keyUp(key); }
bool Input::anyKeyDown() { return S().anyKeyDown(); }
// The reference is to the live string, which the next Sample clears; copy it to keep the text
// longer.
const std::string& Input::inputString() { return S().inputString(); }

bool Input::IsPointerOverUI(int pointerId) {
  InputSystem& s = S();
  // Calling an empty std::function would throw, so a missing query answers false here.
  if (!s.overUI) return false;
  glm::vec2 at = s.mousePosition();
  // Negative ids keep the mouse position; others need a touch in this frame's list, and an unknown
  // finger is over nothing.
  if (pointerId >= 0) {
    bool found = false;
    for (const Touch& t : s.touches()) {
      if (t.fingerId == pointerId) {
        at = t.position;
        found = true;
      }
    }
    if (!found) return false;
  }
  return s.overUI(at, pointerId);
}

void Input::SetOverUIQuery(OverUIQuery query) { S().overUI = std::move(query); }

bool Input::simulateMouseWithTouches() { return S().simulateMouse; }
void Input::SetSimulateMouseWithTouches(bool simulate) { S().simulateMouse = simulate; }

}  // namespace engine
