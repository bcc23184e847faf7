// What the GL renderer puts on the screen, checked by pixel regions (no golden pictures):
// sky and meshes, cut pieces, ribbons, particles, glyphs, dimming panels, masks and holes.
//
// The window comes from SDL's offscreen driver when there is no display; the tests skip
// only when no GL ES 3 context can be had at all.
#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/mesh/material.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/mesh_shapes.h"
#include "engine/mesh/mesh_slicer.h"
#include "engine/render/font.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/picture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/support/test_window.h"

namespace {

using engine::FramePixels;
using Pixel = glm::u8vec4;

// The window and engine::Screen both get this size, so UI units, WorldToScreenPoint results and
// captured pixels share one scale. Many rectangles below are literal numbers chosen for 360 x 640
// and must be reworked if it changes.
constexpr int kWidth = 360;
constexpr int kHeight = 640;

// The tests' red, (0.9, 0.1, 0.1), is about (230, 26, 26) unshaded. The loose limits leave room
// for lighting to darken it.
bool IsRed(Pixel p) { return p.r > 150 && p.g < 90 && p.b < 90; }
// Blue has to lead red by more than 30, which keeps white out: 255 > 255 + 30 fails.
bool IsSky(Pixel p) { return p.b > 180 && p.b > p.r + 30; }
bool IsWhite(Pixel p) { return p.r > 220 && p.g > 220 && p.b > 220; }
// Black at 0.6 alpha over white leaves about 102 and at 0.7 about 77, so dimmed white counts as
// dark as well as solid black.
bool IsDark(Pixel p) { return p.r < 110 && p.g < 110 && p.b < 110; }
// The weights add up to 1, so the result stays on the 0 to 255 scale of the channels.
float Luma(Pixel p) { return 0.299f * p.r + 0.587f * p.g + 0.114f * p.b; }

// Pixels inside [x0, x1) x [y0, y1) (bottom-up rows) that pass `test`.
int Count(const FramePixels& f, int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& test) {
  // The rectangle is clamped to the frame, so a box around a projected point may hang over the
  // edge. One wholly outside counts 0.
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, f.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, f.width); ++x) n += test(f.At(x, y)) ? 1 : 0;
  }
  return n;
}

// Unlike Count, this does not clamp, so callers pass rectangles that lie within the frame. An
// empty rectangle gives 0 instead of dividing by zero.
float MeanLuma(const FramePixels& f, int x0, int y0, int x1, int y1) {
  // Half a screen of white adds up to about 115200 * 255 = 29 million, past the 2^24 up to which a
  // float holds every whole number, hence the double.
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x, ++n) sum += Luma(f.At(x, y));
  }
  return n ? static_cast<float>(sum / n) : 0;
}

// An overlay that leaves a rectangle undrawn, as a guide's spotlight does.
class HoledImage : public engine::Behaviour<HoledImage, engine::Image> {
 public:
  // The test's overlay has its pivot and corner at the screen's lower left, so the hole has the
  // same numbers in local and in screen coordinates.
  bool HoleRect(engine::Rect& out) const override {
    out = hole;
    return true;
  }
  engine::Rect hole;
};

class GlRenderTest : public ::testing::Test {
 protected:
  // The window comes first, because without a context the test is skipped before an engine is
  // built. The virtual clock moves by the steps a test asks for, which keeps ages and lifetimes
  // repeatable.
  void SetUp() override {
    std::string whyNot;
    if (testwindow::Shared(kWidth, kHeight, &whyNot) == nullptr) GTEST_SKIP() << "no GL ES 3 context: " << whyNot;
    engine_ = std::make_unique<engine::Engine>(engine::ClockKind::Virtual);
    engine::Screen::SetResolution(kWidth, kHeight);
    gl_ = testwindow::UseGlRenderer();
    ASSERT_NE(gl_, nullptr);
  }
  // Each test builds its own engine and drops it here, along with the scene made in it. After a
  // skip engine_ is still null and the reset does nothing.
  void TearDown() override { engine_.reset(); }

  // A camera at the origin looking along +z.
  engine::Camera* MakeCamera() {
    engine::GameObject* go = engine::GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    auto* camera = go->AddComponent<engine::Camera>();
    camera->SetFieldOfView(60);
    return camera;
  }

  // The mesh is taken by value and moved into shared ownership, so callers can pass a freshly
  // built shape. The name serves both the object and its material.
  engine::GameObject* MakeMesh(const std::string& name, engine::Mesh mesh, const glm::vec4& color,
                               const glm::vec3& at) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::make_shared<engine::Mesh>(std::move(mesh)));
    go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(engine::MakeMaterial(name, color));
    return go;
  }

  engine::GameObject* MakeCanvas() {
    engine::GameObject* go = engine::GameObject::Create("Canvas");
    go->AddComponent<engine::RectTransform>();
    go->AddComponent<engine::Canvas>();
    return go;
  }

  // A rectangle with its lower-left corner at `min` (screen pixels) under `parent`.
  engine::RectTransform* MakeRect(engine::GameObject* parent, glm::vec2 min, glm::vec2 size) {
    // With both anchors on the parent's lower-left corner and the pivot on its own, the anchored
    // position is the offset between the two corners and the size delta is the size itself. Under
    // a nested parent `min` counts from that parent, not from the screen.
    engine::GameObject* go = engine::GameObject::Create("Rect", parent);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetAnchors(glm::vec2(0), glm::vec2(0));
    rt->SetPivot(glm::vec2(0));
    rt->SetAnchoredPosition(min);
    rt->SetSizeDelta(size);
    return rt;
  }

  // With no sprite set, the image draws as a plain rectangle of `color`. Images under one parent
  // draw in the order they are made, so a background has to be made first.
  engine::Image* MakeImage(engine::GameObject* parent, glm::vec2 min, glm::vec2 size, const glm::vec4& color) {
    auto* image = MakeRect(parent, min, size)->gameObject()->AddComponent<engine::Image>();
    image->SetColor(color);
    return image;
  }

  // Advances the game before capturing, so every call lets at least one frame of time pass.
  // Changes made to the scene since the last call show up in the returned picture.
  FramePixels Frame(int frames = 1) {
    engine_->StepFrames(frames);
    const FramePixels f = testwindow::Capture(gl_);
    // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
    EXPECT_EQ(f.width, kWidth);
    EXPECT_EQ(f.height, kHeight);
    return f;
  }

  std::unique_ptr<engine::Engine> engine_;
  // Borrowed from the test window's helper and not deleted here.
  engine::GlRenderer* gl_ = nullptr;
};


TEST_F(GlRenderTest, SkyFillsTheViewAndALitMeshShowsItsColourInsideItsProjectedBounds) {
  engine::Camera* camera = MakeCamera();
  const glm::vec3 at(0.8f, 0.5f, 6.0f);
  MakeMesh("Cube", engine::MeshShapes::Box(glm::vec3(1.0f)), glm::vec4(0.9f, 0.1f, 0.1f, 1), at);
  const FramePixels f = Frame();
  const glm::vec3 centre = camera->WorldToScreenPoint(at);
  // The corner is taken on the near face, at z = 5.5, where perspective makes the box look
  // largest. The horizontal distance from there to the centre bounds the cube's extent on screen.
  const glm::vec3 corner = camera->WorldToScreenPoint(at + glm::vec3(0.5f, 0.5f, -0.5f));
  const int half = static_cast<int>(std::abs(corner.x - centre.x));
  // Guards the pixel counts below from passing on an empty area. With half = 11, inner is 5 and
  // the count covers 100 pixels.
  ASSERT_GT(half, 10);
  const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
  // Shaded but still red inside the inner part of its box; sky all around it.
  const int inner = half / 2;
  EXPECT_EQ(Count(f, cx - inner, cy - inner, cx + inner, cy + inner, IsRed), 4 * inner * inner);
  // Red in the whole frame equals red in a window twice the cube's extent, so none was drawn
  // elsewhere.
  EXPECT_EQ(Count(f, 0, 0, kWidth, kHeight, IsRed), Count(f, cx - 2 * half, cy - 2 * half, cx + 2 * half, cy + 2 * half, IsRed));
  EXPECT_TRUE(IsSky(f.At(5, kHeight - 5)));
  EXPECT_TRUE(IsSky(f.At(5, 5)));
  EXPECT_FALSE(IsRed(f.At(cx - 3 * half, cy)));
}

TEST_F(GlRenderTest, TheTwoPiecesOfACutDrawApartWithTheirCrossSection) {
  engine::Camera* camera = MakeCamera();
  const glm::vec3 at(0.0f, 0.0f, 5.0f);
  engine::GameObject* whole = MakeMesh("Cube", engine::MeshShapes::Box(glm::vec3(1.0f)), glm::vec4(0.9f, 0.1f, 0.1f, 1), at);
  // Yellow against the cube's red, so that the cut face can be told from the old surface by colour
  // alone.
  auto cap = engine::MakeMaterial("CrossSection", glm::vec4(1.0f, 0.9f, 0.2f, 1));
  // The plane passes through the cube's centre facing +x, so the upper hull is the right half and
  // the lower hull the left one.
  auto hull = engine::MeshSlicer::Slice(whole, at, glm::vec3(1, 0, 0), cap);
  ASSERT_NE(hull, nullptr);
  engine::GameObject* right = hull->CreateUpperHull(whole, cap);
  engine::GameObject* left = hull->CreateLowerHull(whole, cap);
  // The hulls are built from `whole`, so it goes only after both exist. Left in the scene, it
  // would cover the gap checked below.
  engine::Destroy(whole);
  right->transform()->SetPosition(right->transform()->position() + glm::vec3(0.6f, 0, 0));
  left->transform()->SetPosition(left->transform()->position() - glm::vec3(0.6f, 0, 0));
  const FramePixels f = Frame();
  // Each half is 0.5 wide with its middle 0.25 from the cut. Moved out by 0.6, the middle lies at
  // 0.25 + 0.6 = 0.85, and a gap 1.2 wide opens between the halves.
  const glm::vec3 r = camera->WorldToScreenPoint(at + glm::vec3(0.85f, 0, 0));
  const glm::vec3 l = camera->WorldToScreenPoint(at - glm::vec3(0.85f, 0, 0));
  const glm::vec3 gap = camera->WorldToScreenPoint(at);
  auto solid = [](Pixel p) { return !IsSky(p); };
  // The window is 6 x 6 pixels, so 36 means no sky shows through the piece there.
  EXPECT_EQ(Count(f, int(r.x) - 3, int(r.y) - 3, int(r.x) + 3, int(r.y) + 3, solid), 36);
  EXPECT_EQ(Count(f, int(l.x) - 3, int(l.y) - 3, int(l.x) + 3, int(l.y) + 3, solid), 36);
  EXPECT_TRUE(IsSky(f.At(int(gap.x), int(gap.y)))) << "the pieces should not meet where the cut was";
  // The fresh faces look at the camera axis, so the cross-section colour shows.
  auto yellow = [](Pixel p) { return p.r > 150 && p.g > 130 && p.b < 90; };
  EXPECT_GT(Count(f, 0, 0, kWidth, kHeight, yellow), 50);
}

TEST_F(GlRenderTest, ALineDrawsAlongItsPointsAndStopsWhenDisabled) {
  engine::Camera* camera = MakeCamera();
  engine::GameObject* go = engine::GameObject::Create("Line");
  auto* line = go->AddComponent<engine::LineRenderer>();
  const glm::vec3 a(-1.5f, -1.5f, 6.0f), b(1.5f, 1.5f, 6.0f);
  line->SetPositions({a, b});
  // Only the width is set. The checks for white below rely on the line's default colour and
  // material.
  line->style.startWidth = line->style.endWidth = 0.12f;
  FramePixels f = Frame();
  const glm::vec3 sa = camera->WorldToScreenPoint(a), sb = camera->WorldToScreenPoint(b);
  int onLine = 0;
  // Samples the nine inner tenths of the line and leaves out both ends, where rounding to a pixel
  // could land just off the stroke.
  for (int k = 1; k < 10; ++k) {
    const glm::vec3 p = sa + (sb - sa) * (k / 10.0f);
    onLine += IsWhite(f.At(int(p.x), int(p.y))) ? 1 : 0;
  }
  EXPECT_EQ(onLine, 9);
  // The line climbs from lower left to upper right, so its bounding box's upper-left corner is far
  // from it. Sky there shows that a stroke was drawn and not a filled box.
  EXPECT_TRUE(IsSky(f.At(int(sa.x), int(sb.y))));
  line->SetEnabled(false);
  f = Frame();
  EXPECT_EQ(Count(f, 0, 0, kWidth, kHeight, IsWhite), 0);
}

TEST_F(GlRenderTest, ATrailFollowsItsObjectFadesAndClears) {
  engine::Camera* camera = MakeCamera();
  engine::GameObject* go = engine::GameObject::Create("Blade");
  auto* trail = go->AddComponent<engine::TrailRenderer>();
  trail->time = 0.5f;
  trail->style.startWidth = trail->style.endWidth = 0.15f;
  const glm::vec3 from(-1.5f, 0.0f, 6.0f), to(1.5f, 0.0f, 6.0f);
  // Thirteen steps of 1/60 s take about 0.22 s, less than the trail's 0.5 s, so the whole stroke
  // is still alive when captured. The object moves 0.25 units between steps.
  for (int i = 0; i <= 12; ++i) {
    go->transform()->SetPosition(from + (to - from) * (i / 12.0f));
    engine_->Step(1.0f / 60.0f);
  }
  FramePixels f;
  // Captures directly instead of through Frame(), which would step the game once more and age the
  // trail.
  ASSERT_TRUE(gl_->CaptureFrame(f));
  const glm::vec3 mid = camera->WorldToScreenPoint((from + to) * 0.5f);
  const glm::vec3 end = camera->WorldToScreenPoint(to);
  EXPECT_FALSE(IsSky(f.At(int(mid.x), int(mid.y)))) << "the stroke's middle is on the trail";
  EXPECT_FALSE(IsSky(f.At(int(end.x) - 3, int(end.y))));
  EXPECT_TRUE(IsSky(f.At(int(mid.x), int(mid.y) + 40)));
  // Standing still, the recorded points age out after `time`.
  engine_->StepFor(0.6);
  // The 0.6 s wait outlasts the 0.5 s trail time, so what remains is the single point at the
  // object's present place.
  EXPECT_EQ(trail->pointCount(), 1);
  go->transform()->SetPosition(from);
  // Clear comes after the move. Otherwise the trail could join its last point to the new place
  // with a stroke through the middle, which is checked for sky next.
  trail->Clear();
  f = Frame();
  EXPECT_TRUE(IsSky(f.At(int(mid.x), int(mid.y))));
  EXPECT_EQ(trail->pointCount(), 1) << "a cleared trail starts again where its object is";
}

TEST_F(GlRenderTest, ParticlesDrawAsQuadsAroundTheirSystem) {
  engine::Camera* camera = MakeCamera();
  engine::GameObject* go = engine::GameObject::Create("Burst");
  go->transform()->SetPosition(glm::vec3(0, 0, 6));
  auto* particles = go->AddComponent<engine::ParticleSystem>();
  particles->burstCount = 40;
  particles->startLifetime = 1.0f;
  particles->startSize = 0.3f;
  particles->startSpeed = 2.5f;
  particles->startColor = glm::vec4(1.0f, 0.2f, 0.1f, 1.0f);
  FramePixels f = Frame(10);
  const glm::vec3 c = camera->WorldToScreenPoint(glm::vec3(0, 0, 6));
  // The blue limit rejects white and the last test rejects sky, while a particle that is partly
  // blended with the background can still pass.
  auto hot = [](Pixel p) { return p.r > 150 && p.b < 200 && !IsSky(p); };
  const int near = Count(f, int(c.x) - 80, int(c.y) - 80, int(c.x) + 80, int(c.y) + 80, hot);
  EXPECT_GT(near, 100);
  EXPECT_EQ(Count(f, 0, 0, kWidth, kHeight, hot), near) << "nothing flies beyond speed x age";
  // These frames come on top of the ten already run, which takes the burst past its 1 s lifetime.
  f = Frame(60);
  EXPECT_EQ(Count(f, 0, 0, kWidth, kHeight, hot), 0) << "every particle died after its lifetime";
  (void)particles;
}

TEST_F(GlRenderTest, AChineseTextPutsItsGlyphsInsideItsRectangleAndNotTheMissingGlyphBox) {
  auto font = engine::Font::Default();
  ASSERT_NE(font, nullptr);
  engine::GameObject* canvas = MakeCanvas();
  // A white backdrop hides the sky, so dark pixels in the frame can come only from glyphs.
  MakeImage(canvas, glm::vec2(0), glm::vec2(kWidth, kHeight), glm::vec4(1));
  auto* rt = MakeRect(canvas, glm::vec2(40, 300), glm::vec2(280, 80));
  auto* text = rt->gameObject()->AddComponent<engine::Text>();
  text->SetFontSize(56);
  text->SetColor(glm::vec4(0, 0, 0, 1));
  text->SetText("点击开始");
  FramePixels f = Frame();
  const int inside = Count(f, 40, 300, 320, 380, IsDark);
  EXPECT_GT(inside, 800);
  EXPECT_EQ(Count(f, 0, 0, kWidth, kHeight, IsDark), inside) << "glyph pixels outside the text's rectangle";
  // Each of the four glyphs puts ink in its own quarter.
  const float advance = font->Advance(U'点', 56);
  // The quarters assume the four characters share one advance, as full-width Chinese glyphs do.
  // With an advance of 56 they start at x = 40, 96, 152 and 208.
  for (int k = 0; k < 4; ++k) {
    const int x0 = 40 + static_cast<int>(k * advance);
    EXPECT_GT(Count(f, x0, 300, x0 + static_cast<int>(advance), 380, IsDark), 100) << "glyph " << k;
  }

  // The drawn glyph is FreeType's own picture of it: the best overlay of the two masks
  // matches closely, while the font's missing-glyph box drawn in the same place does not.
  const engine::GlyphBitmap expected = font->Rasterize(U'点', 56);
  ASSERT_GT(expected.width, 0);
  // Slides the expected mask over the frame and returns the best ratio of shared ink to combined
  // ink. With 300 pixels dark in both and 400 in either, an offset scores 0.75. The search is
  // wider vertically, as the baseline's height in the rectangle is less certain. Ink outside the
  // bitmap's box is not counted.
  auto bestOverlap = [&](const FramePixels& g) {
    float best = 0;
    for (int dy = -20; dy <= 20; ++dy) {
      for (int dx = -6; dx <= 6; ++dx) {
        int both = 0, either = 0;
        // The picture's upper-left corner sits near the rectangle's top-left plus its bearing.
        const int left = 40 + expected.left + dx, top = 380 - 4 + dy;
        for (int y = 0; y < expected.height; ++y) {
          for (int x = 0; x < expected.width; ++x) {
            const bool want = expected.pixels[static_cast<size_t>(y) * expected.width + x] > 128;
            // Bitmap rows run downwards and frame rows upwards, so y is subtracted from the top.
            const bool got = IsDark(g.At(left + x, top - y));
            both += want && got ? 1 : 0;
            either += want || got ? 1 : 0;
          }
        }
        if (either > 0) best = std::max(best, static_cast<float>(both) / either);
      }
    }
    return best;
  };
  text->SetText("点");
  EXPECT_GT(bestOverlap(Frame()), 0.6f);
  // U+E000 starts Unicode's private use area, where a text font seldom has glyphs. The loop moves
  // on past any it does have.
  char32_t missing = 0xE000;
  while (font->HasGlyph(missing)) ++missing;
  text->SetText(engine::EncodeUtf8(std::u32string(1, missing)));
  // Scored against the same expected bitmap, so the search itself is shown not to match just any
  // ink in that place.
  EXPECT_LT(bestOverlap(Frame()), 0.4f);
}

TEST_F(GlRenderTest, APanelDimsWhatLiesUnderItAndARectMaskClipsItsChildren) {
  engine::GameObject* canvas = MakeCanvas();
  MakeImage(canvas, glm::vec2(0), glm::vec2(kWidth, kHeight), glm::vec4(1));
  // A half-screen dimmer, as a panel's backdrop.
  MakeImage(canvas, glm::vec2(0), glm::vec2(kWidth, kHeight / 2), glm::vec4(0, 0, 0, 0.6f));
  // A masked viewport with a content far larger than itself.
  auto* viewport = MakeRect(canvas, glm::vec2(100, 400), glm::vec2(120, 90));
  // The mask takes its clip from the viewport's own rectangle, x 100 to 220 and y 400 to 490 on
  // screen.
  viewport->gameObject()->AddComponent<engine::RectMask2D>();
  // The offset counts from the viewport's corner, so the content spans x -100 to 500 and y 200 to
  // 800 on screen. Unclipped, it would spill over both the white area and the dimmer.
  auto* content = MakeImage(viewport->gameObject(), glm::vec2(-200, -200), glm::vec2(600, 600), glm::vec4(0.9f, 0.1f, 0.1f, 1));
  (void)content;
  const FramePixels f = Frame();
  // The top 100 rows start at y = 540, above the viewport's upper edge at 490, so they hold
  // undimmed white.
  const float top = MeanLuma(f, 0, kHeight - 100, kWidth, kHeight);
  const float bottom = MeanLuma(f, 0, 0, kWidth, kHeight / 2);
  EXPECT_GT(top, 240);
  // Black at 0.6 alpha leaves 0.4 of what is under it, about 102 from white.
  EXPECT_NEAR(bottom, top * 0.4f, 12.0f);
  EXPECT_EQ(Count(f, 100, 400, 220, 490, IsRed), 120 * 90);
  EXPECT_EQ(Count(f, 0, 0, kWidth, kHeight, IsRed), 120 * 90) << "the mask let content through";
}

TEST_F(GlRenderTest, SpritesOfOnePageAndTextsShareDrawCalls) {
  engine::SpriteAtlas::Add([] {
    engine::Sprite s;
    s.name = "test_round";
    s.texture = "generated:test_round";
    s.shape = "round";
    s.radius = 8;
    s.rect = engine::Rect(0, 0, 32, 32);
    // The border of 10 is wider than the radius of 8, so the rounded corners stay inside the
    // unstretched slices and keep their shape at any size.
    s.border = glm::vec4(10);
    s.color = glm::vec4(0.9f, 0.1f, 0.1f, 1);
    return s;
  }());
  engine::GameObject* canvas = MakeCanvas();
  // Four columns and three rows, with sprites and labels made in turn: i = 5 puts its image at
  // (95, 170) and its label at (95, 235). The alternation means that merging neighbours of one
  // kind would not be enough to reach the draw count below.
  for (int i = 0; i < 12; ++i) {
    engine::Image* image = MakeImage(canvas, glm::vec2(10 + (i % 4) * 85, 20 + (i / 4) * 150), glm::vec2(80, 60), glm::vec4(1));
    image->SetSprite("test_round");
    image->SetType(engine::Image::Type::Sliced);
    auto* label = MakeRect(canvas, glm::vec2(10 + (i % 4) * 85, 85 + (i / 4) * 150), glm::vec2(80, 40))
                      ->gameObject()->AddComponent<engine::Text>();
    label->SetFontSize(24);
    label->SetText("红包" + std::to_string(i));
  }
  const FramePixels f = Frame();
  const engine::RenderStats stats = gl_->stats();
  // Twelve images and twelve labels, each a batch of its own before merging.
  EXPECT_EQ(stats.uiBatches, 24);
  EXPECT_LE(stats.drawCalls, 2) << "sky, then one UI draw for sprites and glyphs together";
  // The sliced sprite's middle is its colour; its rounded corner lets the sky through.
  EXPECT_TRUE(IsRed(f.At(50, 50)));
  // The first image's outermost corner pixel, which the rounding leaves clear.
  EXPECT_FALSE(IsRed(f.At(10, 20)));
}

// The build's art atlas: each sprite draws its own part of the shared texture, so a heart
// is red in its middle and clear at its corners, and a sliced button keeps its rounded ends.
TEST_F(GlRenderTest, ArtAtlasSpritesDrawTheirOwnPartOfTheAtlas) {
  engine::SpriteAtlas::LoadDefault();
  auto heart = engine::SpriteAtlas::Get("heart");
  ASSERT_NE(heart, nullptr);
  // Stops here with a plain message when the sprite has no picture behind it, instead of failing
  // on each pixel below.
  ASSERT_GT(heart->textureSize.x, 0) << "the art atlas was not built";
  engine::GameObject* canvas = MakeCanvas();
  MakeImage(canvas, glm::vec2(0), glm::vec2(kWidth, kHeight), glm::vec4(1));
  // The heart covers x 40 to 232 and y 400 to 576, so its centre is (136, 488). The points below
  // are taken from that: the body a little left of and below the centre, the notch 4 pixels under
  // the top edge.
  engine::Image* h = MakeImage(canvas, glm::vec2(40, 400), glm::vec2(192, 176), glm::vec4(1));
  h->SetSprite("heart");
  // The button covers x 20 to 340 and y 100 to 196. Its samples lie mid-width, 20 pixels in from
  // the left end, and 2 pixels in from the lower-left corner.
  engine::Image* button = MakeImage(canvas, glm::vec2(20, 100), glm::vec2(320, 96), glm::vec4(1));
  button->SetSprite("button_gold");
  button->SetType(engine::Image::Type::Sliced);
  const FramePixels f = Frame();
  EXPECT_TRUE(IsRed(f.At(40 + 96 - 20, 400 + 88 - 10))) << "the heart's body";
  EXPECT_TRUE(IsWhite(f.At(42, 402))) << "the heart's picture is clear at its corner";
  EXPECT_TRUE(IsWhite(f.At(136, 402 + 170))) << "the notch between the lobes";
  auto gold = [](Pixel p) { return p.r > 200 && p.g > 140 && p.b < 110; };
  EXPECT_TRUE(gold(f.At(180, 140))) << "the stretched middle of the button";
  EXPECT_TRUE(gold(f.At(40, 140))) << "its rounded end";
  EXPECT_TRUE(IsWhite(f.At(22, 102))) << "the corner outside the rounding";
}

TEST_F(GlRenderTest, AHoledOverlayDimsEverythingButItsHole) {
  engine::GameObject* canvas = MakeCanvas();
  MakeImage(canvas, glm::vec2(0), glm::vec2(kWidth, kHeight), glm::vec4(1));
  auto* rt = MakeRect(canvas, glm::vec2(0), glm::vec2(kWidth, kHeight));
  auto* overlay = rt->gameObject()->AddComponent<HoledImage>();
  overlay->SetColor(glm::vec4(0, 0, 0, 0.7f));
  overlay->hole = engine::Rect(100, 200, 80, 60);
  // Drawn after the overlay, unaffected by its hole.
  MakeImage(canvas, glm::vec2(300, 20), glm::vec2(40, 40), glm::vec4(0.9f, 0.1f, 0.1f, 1));
  const FramePixels f = Frame();
  EXPECT_EQ(Count(f, 100, 200, 180, 260, IsWhite), 80 * 60) << "the hole shows what lies under it";
  // Equal to the count inside the hole, so no white pixel remains outside it.
  EXPECT_EQ(Count(f, 0, 0, kWidth, kHeight, IsWhite), 80 * 60) << "everything else is dimmed";
  // Starts at y = 300, above the hole's upper edge at 260, so the hole's white does not raise the
  // mean. Dimmed white is about 77.
  EXPECT_LT(MeanLuma(f, 0, 300, kWidth, kHeight), 90);
  EXPECT_EQ(Count(f, 300, 20, 340, 60, IsRed), 1600);
}

// The rich-text subset reaches the pixels: bold glyphs are drawn from the bold face (more
// ink than the regular one), a coloured run in its colour.
TEST_F(GlRenderTest, RichTextRunsDrawBoldAndColouredGlyphs) {
  engine::GameObject* canvas = MakeCanvas();
  MakeImage(canvas, glm::vec2(0), glm::vec2(kWidth, kHeight), glm::vec4(1));
  auto* text = MakeRect(canvas, glm::vec2(40, 300), glm::vec2(280, 80))->gameObject()->AddComponent<engine::Text>();
  text->SetFontSize(60);
  text->SetColor(glm::vec4(0, 0, 0, 1));
  // Measures the first glyph alone: at font size 60 it takes x 40 to 100, so the second
  // character's ink stays out of the count. Each call steps a frame so that the new text is drawn.
  auto ink = [&](const std::string& s) {
    text->SetText(s);
    return Count(Frame(), 40, 300, 100, 380, IsDark);
  };
  const int regular = ink("红包");
  const int bold = ink("<b>红</b>包");
  EXPECT_GT(regular, 300);
  // Asks for more than 15 percent extra ink in whole numbers: 400 regular pixels need over 460
  // bold ones.
  EXPECT_GT(bold, regular * 23 / 20) << "bold " << bold << " vs regular " << regular;
  text->SetText("红<color=#FF0000>包</color>");
  const FramePixels f = Frame();
  EXPECT_EQ(Count(f, 40, 300, 100, 380, IsRed), 0) << "the first glyph keeps the text's colour";
  EXPECT_GT(Count(f, 100, 300, 160, 380, IsRed), 100) << "the coloured run is red";
}

// Canvases draw by sorting order, not by when they were made; a nested canvas that
// overrides the sorting leaves its parent's place.
TEST_F(GlRenderTest, CanvasesDrawInSortingOrder) {
  engine::GameObject* top = MakeCanvas();
  // The canvas made first gets the higher order, so drawing by creation order would leave white
  // over the red and fail.
  top->GetComponent<engine::Canvas>()->SetSortingOrder(5);
  MakeImage(top, glm::vec2(0), glm::vec2(kWidth / 2, kHeight), glm::vec4(0.9f, 0.1f, 0.1f, 1));
  engine::GameObject* bottom = MakeCanvas();
  bottom->GetComponent<engine::Canvas>()->SetSortingOrder(1);
  MakeImage(bottom, glm::vec2(0), glm::vec2(kWidth, kHeight), glm::vec4(1));
  // Inside the lower canvas, a nested one above everything.
  engine::GameObject* nested = MakeRect(bottom, glm::vec2(0), glm::vec2(kWidth, kHeight))->gameObject();
  auto* nestedCanvas = nested->AddComponent<engine::Canvas>();
  // Without the override the nested canvas would keep its parent's place, under the red, and (30,
  // 30) would not be dark.
  nestedCanvas->SetOverrideSorting(true);
  nestedCanvas->SetSortingOrder(9);
  MakeImage(nested, glm::vec2(0, 0), glm::vec2(60, 60), glm::vec4(0, 0, 0, 1));
  const FramePixels f = Frame();
  EXPECT_TRUE(IsRed(f.At(100, 300))) << "the higher order draws over the lower";
  // x = 300 lies right of the red half, which ends at 180.
  EXPECT_TRUE(IsWhite(f.At(300, 300)));
  EXPECT_TRUE(IsDark(f.At(30, 30))) << "the overriding nested canvas draws over both";
}

// A filled image draws only its filled part: half a horizontal bar, a quarter of a radial one.
TEST_F(GlRenderTest, FilledImagesDrawTheirFilledPartOnly) {
  engine::GameObject* canvas = MakeCanvas();
  MakeImage(canvas, glm::vec2(0), glm::vec2(kWidth, kHeight), glm::vec4(1));
  engine::Image* bar = MakeImage(canvas, glm::vec2(40, 500), glm::vec2(200, 40), glm::vec4(0.9f, 0.1f, 0.1f, 1));
  bar->SetType(engine::Image::Type::Filled);
  bar->SetFillMethod(engine::Image::FillMethod::Horizontal);
  // Half of the 200-pixel bar, filled from the left: x 40 to 140 is drawn and 140 to 240 stays
  // white.
  bar->SetFillAmount(0.5f);
  engine::Image* dial = MakeImage(canvas, glm::vec2(80, 200), glm::vec2(160, 160), glm::vec4(0.9f, 0.1f, 0.1f, 1));
  dial->SetType(engine::Image::Type::Filled);
  dial->SetFillMethod(engine::Image::FillMethod::Radial360);
  dial->SetFillAmount(0.25f);
  const FramePixels f = Frame();
  EXPECT_EQ(Count(f, 40, 500, 140, 540, IsRed), 100 * 40);
  EXPECT_EQ(Count(f, 140, 500, 240, 540, IsRed), 0);
  // A quarter of the dial, a quarter of its square (give or take the fan's edges).
  const int dialRed = Count(f, 80, 200, 240, 360, IsRed);
  // A quarter of 160 x 160 is 6400 pixels, and the tolerance is a tenth of that, 640.
  EXPECT_NEAR(dialRed, 160 * 160 / 4, 160 * 160 / 40);
}

// A picture drawn anew under the same name (a text box's picture on every key) shows its new
// pixels once released, and keeps one texture of its own rather than filling the shared pages.
TEST_F(GlRenderTest, AReleasedTransientPictureDrawsAnewAndLetsGoOfItsTexture) {
  // The source below captures this by reference, so assigning to it changes what the next drawing
  // of the picture gives.
  glm::u8vec4 colour(230, 20, 20, 255);
  engine::SetPictureSource(
      "transient-test:",
      [&colour](const std::string&, engine::Picture& out) {
        // The colour over a white lower half, so a picture drawn upside down shows.
        out.width = out.height = 16;
        out.rgba.clear();
        // Rows are 16 pixels long and run from the top down: the first 8 * 16 = 128 pixels are the
        // coloured upper half.
        for (int i = 0; i < 16 * 16; ++i) {
          const glm::u8vec4 c = i < 8 * 16 ? colour : glm::u8vec4(255);
          out.rgba.insert(out.rgba.end(), {c.r, c.g, c.b, c.a});
        }
        return true;
      },
      /*transient=*/true);
  auto sprite = std::make_shared<engine::Sprite>();
  // The texture name starts with the prefix registered above, which is how the request reaches
  // that source.
  sprite->name = sprite->texture = "transient-test:box";
  sprite->rect = engine::Rect(0, 0, 16, 16);
  engine::GameObject* canvas = MakeCanvas();
  engine::Image* box = MakeImage(canvas, glm::vec2(100, 100), glm::vec2(80, 80), glm::vec4(1));
  box->SetSprite(sprite);
  // A second sprite that does not come from the source. The texture count stays at 1 with it on
  // screen, so that count is the transient picture's own.
  engine::Image* other = MakeImage(canvas, glm::vec2(300, 100), glm::vec2(40, 40), glm::vec4(1));
  other->SetSprite("white");
  const FramePixels first = Frame();
  EXPECT_TRUE(IsRed(first.At(140, 160))) << "the picture's first rows at the top";
  EXPECT_TRUE(IsWhite(first.At(140, 120)));
  EXPECT_EQ(gl_->stats().spriteTextures, 1u);
  for (int key = 0; key < 5; ++key) {
    // The picture starts red and even keys turn it blue, so each round changes the colour and a
    // stale texture would be caught.
    colour = key % 2 ? glm::u8vec4(230, 20, 20, 255) : glm::u8vec4(20, 20, 230, 255);
    // Released after the colour changes and before the frame, so that the next draw asks the
    // source again.
    engine::ReleasePicture(sprite->texture);
    const FramePixels f = Frame();
    EXPECT_EQ(IsRed(f.At(140, 160)), key % 2 == 1) << "key " << key;
    EXPECT_EQ(gl_->stats().spriteTextures, 1u) << "key " << key;
  }
  // Hidden before the release, since a box still on screen would have its picture drawn again in
  // the next frame.
  box->gameObject()->SetActive(false);
  engine::ReleasePicture(sprite->texture);
  Frame();
  EXPECT_EQ(gl_->stats().spriteTextures, 0u) << "a released picture no longer drawn holds nothing";
  // Removes the source before `colour` goes out of scope, as the lambda holds a reference to it.
  engine::SetPictureSource("transient-test:", nullptr);
}

}  // namespace
