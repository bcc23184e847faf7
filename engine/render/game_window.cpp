/*
 * Opens an SDL window with a GL ES 3 context, translates its events into engine input and swaps
 * its buffers. Open starts the video subsystem, then creates the window and the context; Impl
 * holds both and undoes these steps in reverse, also when Open fails halfway. PumpEvents drains
 * SDL's queue into InputInjector, Screen and the Engine, using the mouseDown flag to tell a drag
 * from a hover. The context is made current in Open, on the calling thread.
 */
#include "engine/render/game_window.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/input/input_injector.h"

#include <SDL.h>

#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace engine {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The GL driver is loaded with the context and unloaded when the video subsystem quits, before
// the leak check at exit; its exit-time allocations would then be reported against an unknown
// module that no suppression can name. Keeping every library that is loaded now mapped lets the
// sanitizer name it.
void KeepLoadedLibrariesForTheLeakCheck() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          // RTLD_NOLOAD limits this to libraries already in memory, and RTLD_NODELETE keeps them
          // mapped after their last close. The entry with an empty name, usually the main program,
          // is skipped.
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        // Zero tells dl_iterate_phdr to go on to the next library.
        return 0;
      },
      nullptr);
}
#else
void KeepLoadedLibrariesForTheLeakCheck() {}
#endif

}  // namespace

// Created only after the video subsystem has started, so the quit in its destructor balances that
// start. The context goes before its window, and both go before the subsystem.
struct GameWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool mouseDown = false;
  ~Impl() {
    // By now every library the driver needs has been loaded.
    KeepLoadedLibrariesForTheLeakCheck();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

std::unique_ptr<GameWindow> GameWindow::Open(const WindowOptions& options, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<GameWindow> {
    if (error) *error = why;
    return nullptr;
  };
  if (options.width < 1 || options.height < 1) return fail("the window size must be positive");
  // Without a display SDL's own fallback order ends at the offscreen driver, which renders
  // through EGL with no window system at all.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    // The hint is read during initialisation, so it has to be set before the second attempt.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no video: ") + SDL_GetError());
  }
  std::unique_ptr<GameWindow> w(new GameWindow());
  w->impl_ = std::make_unique<Impl>();
  // SDL applies these attributes when it creates the window and context, so they must come before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  w->impl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      options.width, options.height, flags);
  // The message is copied into a string before w is destroyed on return, so SDL calls made during
  // the cleanup cannot change it.
  if (!w->impl_->window) return fail(std::string("no window: ") + SDL_GetError());
  w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
  if (!w->impl_->context) return fail(std::string("no GL ES 3 context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(w->impl_->window, w->impl_->context);
  // A driver without vsync is only logged; the window still opens.
  if (options.vsync && SDL_GL_SetSwapInterval(1) != 0) Log::Info("window: no vsync here ({})", SDL_GetError());
  // The game never wants the screen saver while it is played.
  SDL_DisableScreenSaver();
  return w;
}

// Defaulted here, where Impl is complete and can be deleted.
GameWindow::~GameWindow() = default;

int GameWindow::width() const {
  int w = 0, h = 0;
  // The drawable size is in pixels and can differ from the window size on scaled displays.
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}

int GameWindow::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}

std::string GameWindow::videoDriver() const {
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "";
}

namespace {

// Keys outside this table give nullopt and are ignored by PumpEvents. The back key of a device and
// Escape share one code, so both trigger the same action.
std::optional<KeyCode> KeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE: case SDLK_AC_BACK: return KeyCode::Escape;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_F1: return KeyCode::F1;
    case SDLK_F2: return KeyCode::F2;
    default: return std::nullopt;
  }
}

}  // namespace

// Handles every queued event before returning. A quit request only clears the result, so events
// behind it in the queue are still delivered.
bool GameWindow::PumpEvents(Engine& engine) {
  bool open = true;
  const int h = height();
  // SDL counts rows from the top; screen points count from the bottom.
  auto point = [h](int x, int y) { return glm::vec2(static_cast<float>(x), static_cast<float>(h - 1 - y)); };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL also reports touches as mouse events under SDL_TOUCH_MOUSEID; those presses are not
        // taken as the left button.
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
          impl_->mouseDown = true;
          InputInjector::TouchBegin(0, point(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        if (impl_->mouseDown) {
          InputInjector::TouchMove(0, point(e.motion.x, e.motion.y));
        } else {
          InputInjector::Move(point(e.motion.x, e.motion.y));
        }
        break;
      case SDL_MOUSEBUTTONUP:
        // A release counts only if its press was recorded. After a focus loss has cancelled the
        // touch, the late release does nothing.
        if (e.button.button == SDL_BUTTON_LEFT && impl_->mouseDown) {
          impl_->mouseDown = false;
          InputInjector::TouchEnd(0, point(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEWHEEL:
        InputInjector::Scroll(glm::vec2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)));
        break;
      case SDL_KEYDOWN:
        // Auto-repeat is dropped, so holding a key sends one KeyDown until its KeyUp.
        if (e.key.repeat == 0) {
          if (auto key = KeyOf(e.key.keysym.sym)) InputInjector::KeyDown(*key);
        }
        break;
      case SDL_TEXTINPUT:
        // Typed characters arrive here as UTF-8, separate from the key events, so keyboard layout
        // and input methods are already applied.
        InputInjector::TypeText(e.text.text);
        break;
      case SDL_KEYUP:
        if (auto key = KeyOf(e.key.keysym.sym)) InputInjector::KeyUp(*key);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Asks for the drawable size again, because the event itself carries window units
            // rather than pixels.
            Screen::SetResolution(width(), height());
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            engine.SetApplicationFocus(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // A finger lifted by leaving the window must not leave a swipe hanging.
            if (impl_->mouseDown) {
              impl_->mouseDown = false;
              InputInjector::TouchCancel(0);
            }
            engine.SetApplicationFocus(false);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            engine.SetApplicationPause(true);
            break;
          case SDL_WINDOWEVENT_RESTORED:
            engine.SetApplicationPause(false);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  return open;
}

// Shows the back buffer drawn since the last swap; with vsync on, this call can wait for the
// display.
void GameWindow::Present() { SDL_GL_SwapWindow(impl_->window); }

}  // namespace engine
