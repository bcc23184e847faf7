// The game scene as a player sees it in the window, checked by pixel regions: the road and
// the sky where they belong, a flyer's colour inside its projected bounds, the two pieces and
// the trail of a scripted swipe, and the start prompt's glyphs inside the rectangle the
// headless layout gives it.
//
// The window comes from SDL's offscreen driver when there is no display; the tests skip
// only when no GL ES 3 context can be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "client/game/flyer_trigger.h"
#include "client/game/game_controller.h"
#include "client/game/topbar.h"
#include "client/game/slash_item.h"
#include "client/game/tap_to_play.h"
#include "client/config/level_config.h"
#include "client/player/player.h"
#include "engine/core/camera.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/input/input_injector.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "scene_fixture.h"
#include "tests/support/test_window.h"

namespace {

using Pixel = glm::u8vec4;

constexpr int kWidth = 540;
constexpr int kHeight = 1170;
constexpr int32_t kApple = 1009;

bool IsSky(Pixel p) { return p.b > 170 && p.b > p.r + 25 && p.b >= p.g; }
bool IsGrass(Pixel p) { return p.g > p.r + 30 && p.g > p.b + 30; }
bool IsAppleRed(Pixel p) { return p.r > 110 && p.r > p.g + 60 && p.r > p.b + 50; }
bool IsTrailWhite(Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; }

struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int area() const { return std::max(0, x1 - x0) * std::max(0, y1 - y0); }
};

class WindowSceneTest : public GameSceneTest {
 protected:
  void SetUp() override {
    std::string whyNot;
    if (testwindow::Shared(kWidth, kHeight, &whyNot) == nullptr) GTEST_SKIP() << "no GL ES 3 context: " << whyNot;
    GameSceneTest::SetUp();
    engine::Screen::SetResolution(kWidth, kHeight);
  }

  // Draws from now on through the GL renderer.
  void UseWindow() {
    gl_ = testwindow::UseGlRenderer();
    ASSERT_NE(gl_, nullptr);
  }

  engine::FramePixels Capture() { return testwindow::Capture(gl_); }

  static int Count(const engine::FramePixels& f, const Box& b, const std::function<bool(Pixel)>& test) {
    int n = 0;
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, f.height); ++y) {
      for (int x = std::max(b.x0, 0); x < std::min(b.x1, f.width); ++x) n += test(f.At(x, y)) ? 1 : 0;
    }
    return n;
  }

  // The screen box around an object's meshes (its own and its children's).
  static Box ProjectedBounds(engine::GameObject* go) {
    const engine::Camera* camera = engine::Camera::main();
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (auto* r : go->GetComponentsInChildren<engine::MeshRenderer>()) {
      const engine::Bounds b = r->bounds();
      for (int k = 0; k < 8; ++k) {
        const glm::vec3 c = b.center() + b.extents() * glm::vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
        const glm::vec2 s(camera->WorldToScreenPoint(c));
        lo = glm::min(lo, s);
        hi = glm::max(hi, s);
      }
    }
    return Box{static_cast<int>(lo.x), static_cast<int>(lo.y), static_cast<int>(hi.x) + 1, static_cast<int>(hi.y) + 1};
  }

  engine::GameObject* HoveringApple() {
    // The first slowing flyer would bring up the swipe hint over it: these pictures are of the
    // flyer alone.
    Player::SetGuide(2);
    FlyerData d;
    d.flyerId = kApple;
    d.position = 1;
    d.time = 60.0f;
    d.decelerationRatio = 1.0f;
    d.created = d.destroyed = glm::vec3(0.0f, 0.0f, 0.6f);
    engine::GameObject* apple = FlyerTrigger::GenerateFlyer(d);
    StepFrames(2);  // placed at the camera on its first frame
    return apple;
  }

  engine::GlRenderer* gl_ = nullptr;
};

TEST_F(WindowSceneTest, TheRoadAndTheSkyOccupyTheirRegions) {
  UseWindow();
  BuildScene(LevelRecord({1}));
  // The world's regions, without the HUD drawn over the sky.
  if (Topbar* hud = GameController::GetTopbar()) hud->gameObject()->SetActive(false);
  StepFrames(2);
  const engine::FramePixels f = Capture();
  const Box sky{0, kHeight * 3 / 4, kWidth, kHeight};
  EXPECT_GT(Count(f, sky, IsSky), sky.area() * 95 / 100);
  // The lower middle of the screen is road: neither sky nor meadow.
  const Box road{kWidth * 3 / 10, 0, kWidth * 7 / 10, kHeight / 4};
  EXPECT_GT(Count(f, road, [](Pixel p) { return !IsSky(p) && !IsGrass(p); }), road.area() * 95 / 100);
  EXPECT_EQ(Count(f, road, IsSky), 0);
}

TEST_F(WindowSceneTest, AFlyersColourAppearsInsideItsProjectedBounds) {
  UseWindow();
  BuildScene(LevelRecord({1}));
  engine::GameObject* apple = HoveringApple();
  const engine::FramePixels with = Capture();
  const Box box = ProjectedBounds(apple);
  ASSERT_GT(box.area(), 400) << "the apple should be large on the screen this close";
  engine::DestroyImmediate(apple);
  StepFrames(1);
  const engine::FramePixels without = Capture();
  // What the apple adds to the picture is inside its box, and mostly its red.
  int inside = 0, outside = 0, red = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel a = with.At(x, y), b = without.At(x, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 30) continue;
      if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) {
        ++inside;
        red += IsAppleRed(a) ? 1 : 0;
      } else {
        ++outside;
      }
    }
  }
  EXPECT_GT(inside, box.area() / 3);
  EXPECT_GT(red, inside * 3 / 4);
  EXPECT_EQ(outside, 0);
}

TEST_F(WindowSceneTest, ASwipeLeavesTwoPiecesWhereTheFlyerWasAndATrailAlongTheStroke) {
  UseWindow();
  BuildScene(LevelRecord({1}));
  controller()->gameStarted = true;  // the prompt was tapped, and goes
  for (auto* tap : engine::FindObjectsOfType<TapToPlay>()) tap->gameObject()->SetActive(false);
  // The HUD's white words are not the trail.
  if (Topbar* hud = GameController::GetTopbar()) hud->gameObject()->SetActive(false);
  StepFrames(1);
  // The road's own red (kerbs, lanterns) is there before the apple: only new red counts.
  const engine::FramePixels before = Capture();
  engine::GameObject* apple = HoveringApple();
  const Box whole = ProjectedBounds(apple);
  // A horizontal stroke through the apple's middle, one segment a frame, the finger held
  // down until the cut: the frame of the cut shows the pieces and the trail together.
  const glm::vec2 middle((whole.x0 + whole.x1) * 0.5f, (whole.y0 + whole.y1) * 0.5f);
  std::vector<glm::vec2> stroke;
  for (int i = 0; i <= 10; ++i) stroke.push_back(glm::vec2(40.0f + 46.0f * i, middle.y));
  engine::InputInjector::TouchBegin(0, stroke.front());
  StepFrames(1);
  std::vector<engine::GameObject*> pieces;
  size_t reached = 0;
  for (size_t i = 1; i < stroke.size() && pieces.empty(); ++i) {
    engine::InputInjector::TouchMove(0, stroke[i]);
    StepFrames(1);
    reached = i;
    for (engine::GameObject* go : engine::GameObject::AllObjects()) {
      if (go->layer() == SlashItem::kFragmentLayer && !go->IsDestroyPending()) pieces.push_back(go);
    }
  }
  // The frame after the cut, the finger still down: the whole apple is gone.
  StepFrames(1);
  const engine::FramePixels f = Capture();
  engine::InputInjector::TouchEnd(0, stroke[reached]);
  StepFrames(1);

  ASSERT_EQ(pieces.size(), 2u) << "the swipe cuts the apple in two";
  // The apple's red is all where the apple was (a little room for the pieces' first push),
  // in two parts: red rows above and below a band of rows through the cut with none.
  const int room = 40;
  const Box near{whole.x0 - room, whole.y0 - room, whole.x1 + room, whole.y1 + room};
  auto newRed = [&](const Box& b) {
    int n = 0;
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, kHeight); ++y) {
      for (int x = std::max(b.x0, 0); x < std::min(b.x1, kWidth); ++x) {
        n += IsAppleRed(f.At(x, y)) && !IsAppleRed(before.At(x, y)) ? 1 : 0;
      }
    }
    return n;
  };
  EXPECT_EQ(newRed(near), newRed(Box{0, 0, kWidth, kHeight}));
  auto redInRow = [&](int y) { return newRed(Box{whole.x0, y, whole.x1, y + 1}); };
  const int cutRow = static_cast<int>(middle.y);
  int gapLow = cutRow, gapHigh = cutRow;
  while (gapLow > near.y0 && redInRow(gapLow) == 0) --gapLow;
  while (gapHigh < near.y1 && redInRow(gapHigh) == 0) ++gapHigh;
  EXPECT_GT(gapHigh - gapLow, 3) << "the pieces have come apart at the cut";
  int below = 0, above = 0;
  for (int y = near.y0; y < gapLow; ++y) below += redInRow(y);
  for (int y = gapHigh; y < near.y1; ++y) above += redInRow(y);
  EXPECT_GT(below, whole.area() / 8) << "the lower piece is drawn";
  EXPECT_GT(above, whole.area() / 8) << "the upper piece is drawn";

  // The trail lies along the stroke up to the finger, over the apple too.
  int lit = 0;
  for (size_t i = 1; i <= reached; ++i) {
    const glm::ivec2 p(stroke[i]);
    bool found = false;
    for (int dy = -3; dy <= 3 && !found; ++dy) found = IsTrailWhite(f.At(p.x, p.y + dy));
    lit += found ? 1 : 0;
  }
  EXPECT_GE(lit, std::max(2, static_cast<int>(reached) / 2)) << lit << " of " << reached << " stroke points show the trail";
  EXPECT_FALSE(IsTrailWhite(f.At(static_cast<int>(middle.x), static_cast<int>(middle.y) + 60)));
}

// The rectangles the headless build lays the scene's UI out in are the ones the window
// draws: the same walk over the same sizes, whichever renderer is installed; and the start
// prompt's glyphs land inside its rectangle.
TEST_F(WindowSceneTest, TheWindowDrawsTheUIInTheRectanglesOfTheHeadlessLayout) {
  auto rectangles = [] {
    std::map<std::string, engine::Rect> out;
    for (auto* rt : engine::FindObjectsOfType<engine::RectTransform>()) {
      std::string path = rt->gameObject()->name();
      for (engine::Transform* p = rt->transform()->parent(); p != nullptr; p = p->parent()) {
        path = p->gameObject()->name() + "/" + path;
      }
      out[path] = rt->worldRect();
    }
    return out;
  };
  BuildScene(LevelRecord({1}));
  StepFrames(2);
  const auto headless = rectangles();
  ASSERT_TRUE(headless.count("Canvas/TapToPlay"));
  const engine::Rect prompt = headless.at("Canvas/TapToPlay");

  UseWindow();
  BuildScene(LevelRecord({1}));
  StepFrames(2);
  EXPECT_EQ(rectangles(), headless);

  // What the prompt's text adds to the frame lies inside its rectangle (and its outline).
  TapToPlay* tap = nullptr;
  for (auto* t : engine::FindObjectsOfType<TapToPlay>()) tap = t;
  ASSERT_NE(tap, nullptr);
  const engine::FramePixels with = Capture();
  tap->text->SetEnabled(false);
  StepFrames(1);
  const engine::FramePixels without = Capture();
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel a = with.At(x, y), b = without.At(x, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 60) continue;
      const bool in = x >= prompt.xMin() - 4 && x < prompt.xMax() + 4 && y >= prompt.yMin() - 4 && y < prompt.yMax() + 4;
      (in ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 2000) << "the prompt's glyphs are drawn";
  EXPECT_EQ(outside, 0);
}

}  // namespace
