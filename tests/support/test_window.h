// The window a render test program draws into: opened once for the whole program (GL
// contexts are slow to make), vsync off, from SDL's offscreen driver when there is no
// display. Nullptr, with the reason, when no GL ES 3 context can be had: the tests skip.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/game_window.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_system.h"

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

// Draws the current engine's frames from now on through a GL renderer into the shared window;
// the renderer, for captures, or nullptr when GL would not start.
inline engine::GlRenderer* UseGlRenderer() {
  auto renderer = engine::GlRenderer::Create();
  engine::GlRenderer* gl = renderer.get();
  if (gl != nullptr) engine::RenderSystem::Current().SetRenderer(std::move(renderer));
  return gl;
}

// The last frame drawn; a failed capture is a test failure and gives an empty frame.
inline engine::FramePixels Capture(engine::GlRenderer* gl) {
  engine::FramePixels f;
  EXPECT_TRUE(gl != nullptr && gl->CaptureFrame(f));
  return f;
}

}  // namespace testwindow
