// The window a render test program draws into: opened once for the whole program (GL
// contexts are slow to make), vsync off, from SDL's offscreen driver when there is no
// display. Nullptr, with the reason, when no GL ES 3 context can be had: the tests skip.
#pragma once

#include <memory>
#include <string>

#include "engine/render/game_window.h"

namespace testwindow {

inline engine::GameWindow* Shared(int width, int height, std::string* whyNot) {
  static std::string error;
  static std::unique_ptr<engine::GameWindow> window = [&] {
    engine::WindowOptions options;
    options.width = width;
    options.height = height;
    options.vsync = false;
    return engine::GameWindow::Open(options, &error);
  }();
  if (!window && whyNot) *whyNot = error;
  return window.get();
}

}  // namespace testwindow
