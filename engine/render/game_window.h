// GameWindow: the desktop build's window, its GL ES 3 context and its events.
//
// SDL2 opens the window (SDL's offscreen driver serves machines without a display, so
// screenshots need no X server) and a GL ES 3.0 context with depth and stencil. Each frame
// PumpEvents turns the window's events into the engine's input: the primary mouse button
// drives the first touch (and with it mouse button 0), Escape is the phone's back key, a
// resize sets the screen size, focus changes and minimising reach the components as focus
// and pause events. Present shows the frame (vsync on where the driver has it).
#pragma once

#include <memory>
#include <string>

namespace engine {

class Engine;

struct WindowOptions {
  int width = 540;  // a phone's 9:19.5 portrait
  int height = 1170;
  std::string title = "Lunaveo";
  bool resizable = true;
  bool vsync = true;
};

class GameWindow {
 public:
  // Nullptr with `error` set when SDL has no video or no GL ES 3 context can be had.
  static std::unique_ptr<GameWindow> Open(const WindowOptions& options, std::string* error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Feeds the engine this frame's events; false once the window was asked to close.
  bool PumpEvents(Engine& engine);
  void Present();

  int width() const;   // drawable pixels
  int height() const;
  // SDL's video driver ("x11", "wayland", "offscreen").
  std::string videoDriver() const;

 private:
  GameWindow() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
