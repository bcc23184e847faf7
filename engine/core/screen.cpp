/*
 * Reads and changes the current engine's ScreenState and keeps no state of its own. SetResolution
 * logs a bad size and keeps the old one, while SetDpi drops a bad value silently.
 */
#include "engine/core/screen.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

int Screen::width() { return Engine::Current().screen().width; }
int Screen::height() { return Engine::Current().screen().height; }
float Screen::dpi() { return Engine::Current().screen().dpi; }

void Screen::SetResolution(int width, int height) {
  if (width < 1 || height < 1) {
    Log::Error("Screen::SetResolution: {}x{} is not a screen size", width, height);
    return;
  }
  ScreenState& s = Engine::Current().screen();
  s.width = width;
  s.height = height;
}

int Screen::sleepTimeout() { return Engine::Current().screen().sleepTimeout; }

void Screen::SetSleepTimeout(int seconds) { Engine::Current().screen().sleepTimeout = seconds; }

void Screen::SetDpi(float dpi) {
  // NaN fails this test as well and leaves the old value.
  if (dpi > 0) Engine::Current().screen().dpi = dpi;
}

}  // namespace engine
