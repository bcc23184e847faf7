// The press and release of the first finger, with the primary mouse button standing in for
// it where there is no touch screen: the game's notion of "the player pressed".
#pragma once

#include "engine/input/input.h"

namespace first_touch {

inline bool Pressed() {
  if (engine::Input::GetMouseButtonDown(0)) return true;
  return engine::Input::touchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Began;
}

inline bool Released() {
  if (engine::Input::GetMouseButtonUp(0)) return true;
  if (engine::Input::touchCount() <= 0) return false;
  const engine::TouchPhase phase = engine::Input::GetTouch(0).phase;
  return phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Canceled;
}

}  // namespace first_touch
