// What the window's events become in the engine: the primary mouse button drives the first
// touch (screen points counted from the bottom), Escape is the back key, a lost focus ends a
// held swipe and reaches the components, minimising pauses.
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/render/game_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/support/test_window.h"

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 640;

class FocusProbe : public engine::Behaviour<FocusProbe> {
 public:
  void OnApplicationFocus(bool hasFocus) override { focus.push_back(hasFocus); }
  void OnApplicationPause(bool paused) override { pause.push_back(paused); }
  std::vector<bool> focus, pause;
};

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    window_ = testwindow::Shared(kWidth, kHeight, &whyNot);
    if (window_ == nullptr) GTEST_SKIP() << "no window: " << whyNot;
    engine_ = std::make_unique<engine::Engine>(engine::ClockKind::Virtual);
    engine::Screen::SetResolution(window_->width(), window_->height());
    // Under a real X server the window's own events (mapping, the pointer entering) arrive
    // a moment after it opens; let them come and drop them, so only the test's events count.
    for (int i = 0; i < 5; ++i) {
      SDL_PumpEvents();
      SDL_Delay(10);
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }
  void Key(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  void Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  }
  // One frame with the events pushed so far.
  void Frame() {
    ASSERT_TRUE(window_->PumpEvents(*engine_));
    engine_->Step(1.0f / 60.0f);
  }

  engine::GameWindow* window_ = nullptr;
  std::unique_ptr<engine::Engine> engine_;
};

TEST_F(GameWindowTest, TheMouseIsTheFirstFingerWithScreenPointsFromTheBottom) {
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 40);
  Frame();
  ASSERT_EQ(engine::Input::touchCount(), 1);
  EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Began);
  EXPECT_EQ(engine::Input::GetTouch(0).position, glm::vec2(100, kHeight - 1 - 40));
  EXPECT_TRUE(engine::Input::GetMouseButtonDown(0)) << "the first touch drives the mouse button too";
  Mouse(SDL_MOUSEMOTION, 180, 90);
  Frame();
  EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Moved);
  EXPECT_EQ(engine::Input::GetTouch(0).position, glm::vec2(180, kHeight - 1 - 90));
  Mouse(SDL_MOUSEBUTTONUP, 190, 95);
  Frame();
  EXPECT_TRUE(engine::Input::GetMouseButtonUp(0));
  Frame();
  EXPECT_EQ(engine::Input::touchCount(), 0);
  // Moving without the button held is no touch.
  Mouse(SDL_MOUSEMOTION, 20, 20);
  Frame();
  EXPECT_EQ(engine::Input::touchCount(), 0);
}

TEST_F(GameWindowTest, EscapeIsTheBackKey) {
  Key(SDL_KEYDOWN, SDLK_ESCAPE);
  Frame();
  EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
  Key(SDL_KEYUP, SDLK_ESCAPE);
  Frame();
  EXPECT_TRUE(engine::Input::GetKeyUp(engine::KeyCode::Escape));
}

TEST_F(GameWindowTest, FocusAndMinimisingReachTheComponentsAndALostFocusEndsTheSwipe) {
  auto* probe = engine::GameObject::Create("Probe")->AddComponent<FocusProbe>();
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  Frame();
  ASSERT_EQ(engine::Input::touchCount(), 1);
  Window(SDL_WINDOWEVENT_FOCUS_LOST);
  Frame();
  ASSERT_EQ(engine::Input::touchCount(), 1);
  EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Canceled);
  Window(SDL_WINDOWEVENT_FOCUS_GAINED);
  Window(SDL_WINDOWEVENT_MINIMIZED);
  Window(SDL_WINDOWEVENT_RESTORED);
  Frame();
  EXPECT_EQ(probe->focus, (std::vector<bool>{false, true}));
  EXPECT_EQ(probe->pause, (std::vector<bool>{true, false}));
}

}  // namespace
