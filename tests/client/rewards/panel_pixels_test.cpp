// The reward panels built from their layouts as the player sees them in the window, checked
// by pixel regions: each panel's box is drawn in its own colour where its layout puts it,
// every picture and text of it lies on the screen, and its title's glyphs are drawn.
//
// The window comes from SDL's offscreen driver when there is no display; the tests skip
// only when no GL ES 3 context can be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/gl_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "tests/client/game/server_scene_fixture.h"
#include "tests/support/test_window.h"

namespace {

using Pixel = glm::u8vec4;

constexpr int kWidth = 540;
constexpr int kHeight = 1170;

bool IsCream(Pixel p) { return p.r > 235 && p.g > 215 && p.b > 170 && p.b < 235; }
bool IsRed(Pixel p) { return p.r > 190 && p.g < 90 && p.b < 90; }
bool IsWhite(Pixel p) { return p.r > 235 && p.g > 235 && p.b > 235; }
bool IsGold(Pixel p) { return p.r > 235 && p.g > 190 && p.b < 170; }

class PanelPixelsTest : public ServerSceneTest {
 protected:
  void SetUp() override {
    std::string whyNot;
    if (testwindow::Shared(kWidth, kHeight, &whyNot) == nullptr) GTEST_SKIP() << "no GL ES 3 context: " << whyNot;
    ServerSceneTest::SetUp();
    engine::Screen::SetResolution(kWidth, kHeight);
    gl_ = testwindow::UseGlRenderer();
    ASSERT_NE(gl_, nullptr);
  }

  engine::FramePixels Capture() { return testwindow::Capture(gl_); }

  // Calls `visit` with every pixel inside `r` (clipped to the frame); answers how many there were.
  static int EachPixel(const engine::FramePixels& f, const engine::Rect& r, const std::function<void(Pixel)>& visit) {
    const int x0 = std::max(0, static_cast<int>(r.xMin())), x1 = std::min(f.width, static_cast<int>(r.xMax()));
    const int y0 = std::max(0, static_cast<int>(r.yMin())), y1 = std::min(f.height, static_cast<int>(r.yMax()));
    int all = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x, ++all) visit(f.At(x, y));
    }
    return all;
  }

  // The share of the pixels inside `r` that pass `test`, from 0 to 1.
  static double Share(const engine::FramePixels& f, const engine::Rect& r, const std::function<bool(Pixel)>& test) {
    int n = 0;
    const int all = EachPixel(f, r, [&](Pixel p) { n += test(p) ? 1 : 0; });
    return all == 0 ? 0.0 : static_cast<double>(n) / all;
  }

  // The mean of the pixels' red, green and blue inside `r`, from 0 to 255.
  static double Brightness(const engine::FramePixels& f, const engine::Rect& r) {
    double sum = 0;
    const int all = EachPixel(f, r, [&](Pixel p) { sum += (p.r + p.g + p.b) / 3.0; });
    return all == 0 ? 0.0 : sum / all;
  }

  static engine::Rect RectOf(engine::GameObject* root, const char* path) {
    engine::Transform* t = root->transform()->Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->gameObject()->GetComponent<engine::RectTransform>()->worldRect() : engine::Rect();
  }

  engine::GlRenderer* gl_ = nullptr;
};

TEST_F(PanelPixelsTest, EachPanelDrawsItsBoxAndTitleOnTheScreen) {
  struct Case {
    const char* field;
    const char* title;  // the title's text, whose glyphs must show
    std::function<bool(Pixel)> box;  // the panel box's own colour
    std::function<bool(Pixel)> glyph;
  } cases[] = {
      {"wxCashPanel", "Content/Header/Title", IsCream, IsWhite},
      {"customSignPanel", "Content/Header/Title", IsCream, IsWhite},
      {"redeemPanel", "Content/Header/Title", IsCream, IsWhite},
      {"finalTarget", "Content/Header/Title", IsCream, IsWhite},
      {"piggy", "Content/Header/Title", IsCream, IsWhite},
      {"piggyReward", "Content/Header/Title", IsCream, IsWhite},
      {"luckyBag", "Content/Title", IsRed, IsGold},
  };
  const engine::Rect screen(0, 0, kWidth, kHeight);
  ui->Clear();
  StepFor(0.8);
  const engine::FramePixels bare = Capture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    ui->Clear();
    UIBase* panel = ui->GetPanel(c.field);
    ASSERT_NE(panel, nullptr);
    ui->ShowPanel(panel, true, {}, SingleMode::SingleTop);
    StepFor(0.8);  // the opening animation is over
    const engine::FramePixels f = Capture();
    engine::GameObject* go = panel->gameObject();

    // Every picture and text the panel shows lies on the screen.
    for (auto* g : go->GetComponentsInChildren<engine::Graphic>()) {
      if (!g->gameObject()->activeInHierarchy() || g->gameObject() == go) continue;
      const engine::Rect r = g->gameObject()->GetComponent<engine::RectTransform>()->worldRect();
      EXPECT_TRUE(r.xMin() >= -0.5f && r.yMin() >= -0.5f && r.xMax() <= screen.xMax() + 0.5f &&
                  r.yMax() <= screen.yMax() + 0.5f)
          << g->gameObject()->name() << " lies off the screen";
    }
    // The box is drawn in its colour, which still shows around the cards and buttons on it
    // (the game behind it has none of it).
    const engine::Rect box = RectOf(go, "Content");
    ASSERT_GT(box.width, kWidth * 0.6f) << "the box spans most of the screen's width";
    EXPECT_GT(Share(f, box, c.box), 0.15) << "the box shows its background colour";
    // The game beside the box is dimmed: the strip left of it is darker than with no panel.
    const engine::Rect beside(0, 0, std::max(1.0f, box.xMin() - 2), kHeight);
    EXPECT_LT(Brightness(f, beside), 0.8 * Brightness(bare, beside)) << "the game behind the panel is dimmed";
    // The title's glyphs: some of its rectangle, and far from all of it, in the glyph colour.
    const double glyphs = Share(f, RectOf(go, c.title), c.glyph);
    EXPECT_GT(glyphs, 0.03) << "the title's glyphs are drawn";
    EXPECT_LT(glyphs, 0.6) << "the title reads as glyphs, not a filled block";
  }
}

}  // namespace
