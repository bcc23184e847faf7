/*
 * Checks the meshes that UI graphics build and what a frame hands to the renderer. The first test
 * steps a frame into a null renderer that keeps its batches, then reads vertices in screen pixels.
 * The outline and fill tests ask an image for its mesh directly, in coordinates around its own
 * pivot. The last one builds an object tree from JSON text and looks nodes up by path.
 */
#include "engine/core/transform.h"
#include "engine/render/render_system.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "ui_fixture.h"

#include <set>

namespace {

class UIRenderTest : public uitest::UIFixture {};

TEST_F(UIRenderTest, FrameSubmitsGraphicsInDrawOrderWithGroupAlpha) {
  auto& rs = engine::RenderSystem::Current();
  auto renderer = std::make_unique<engine::NullRenderer>();
  renderer->SetKeepBatches(true);
  // The pointer is taken before the move, which leaves the unique_ptr empty. The render system
  // owns the renderer from then on, so this pointer is good only while that renderer stays set.
  auto* null = renderer.get();
  rs.SetRenderer(std::move(renderer));
  auto* a = MakeRect("A", {100, 100});
  a->gameObject()->AddComponent<engine::Image>()->SetColor({1, 0, 0, 1});
  auto* b = MakeRect("B", {100, 100});
  b->gameObject()->AddComponent<engine::Image>()->SetColor({0, 1, 0, 1});
  // The group's alpha multiplies the image's own: 1 * 0.5 gives the 0.5 read from the vertices
  // below.
  b->gameObject()->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
  auto* label = MakeRect("Label", {300, 60});
  auto* text = label->gameObject()->AddComponent<engine::Text>();
  text->SetText("红包 x");
  Step();
  const auto& batches = null->lastUI();
  // The two plain images share a batch; the text has the font's.
  ASSERT_EQ(batches.size(), 2u);
  // Two quads of four vertices in draw order: 0 to 3 belong to A and 4 to 7 to B.
  ASSERT_EQ(batches[0].vertices.size(), 8u);
  EXPECT_EQ(batches[0].vertices[0].color, glm::vec4(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(batches[0].vertices[4].color.a, 0.5f);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(batches[1].texture.rfind("font:", 0), 0u);
  ASSERT_EQ(batches[1].vertices.size(), 12u);  // three glyph quads; the space draws nothing
  // The glyph's uv.x carries its code point here, which lets the test tell which character a quad
  // stands for.
  EXPECT_EQ(static_cast<char32_t>(batches[1].vertices[0].uv.x), U'红');
  // Screen pixels: image A sits 100 x 100 around the screen centre.
  EXPECT_FLOAT_EQ(batches[0].vertices[0].position.x, 490);
  // Half of 100 off the centre (540, 960) gives the corner (490, 910).
  EXPECT_FLOAT_EQ(batches[0].vertices[0].position.y, 910);
  // An inactive object draws nothing.
  a->gameObject()->SetActive(false);
  b->gameObject()->SetActive(false);
  Step();
  // With both images inactive, only the text's batch is left.
  EXPECT_EQ(null->lastUI().size(), 1u);
}

TEST_F(UIRenderTest, OutlineAndShadowDrawBehindTheGraphic) {
  auto* rt = MakeRect("T", {100, 100});
  auto* img = rt->gameObject()->AddComponent<engine::Image>();
  auto* outline = rt->gameObject()->AddComponent<engine::Outline>();
  outline->SetEffectDistance({2, 3});
  outline->SetEffectColor({0, 0, 0, 1});
  const auto& mesh = img->GetMesh();
  ASSERT_EQ(mesh.vertices.size(), 20u);  // four copies and the original
  // The copies fill vertices 0 to 15 in the effect colour, and the original comes last at 16 to
  // 19, so it is drawn over them.
  EXPECT_EQ(mesh.vertices[0].color, glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(mesh.vertices[16].color, glm::vec4(1));
  // One copy in each diagonal direction.
  std::set<std::pair<float, float>> offsets;
  // Compares the first vertex of each copy with the same corner of the original. As a set drops
  // duplicates, two copies moved the same way would leave fewer than four entries.
  for (int c = 0; c < 4; ++c) {
    offsets.insert({mesh.vertices[c * 4].position.x - mesh.vertices[16].position.x,
                    mesh.vertices[c * 4].position.y - mesh.vertices[16].position.y});
  }
  EXPECT_EQ(offsets, (std::set<std::pair<float, float>>{{2, 3}, {2, -3}, {-2, 3}, {-2, -3}}));
  // Each copy needs its indices shifted to its own vertices; none may point past the twenty that
  // exist.
  for (uint32_t i : mesh.indices) EXPECT_LT(i, 20u);
  outline->SetEnabled(false);
  EXPECT_EQ(img->GetMesh().vertices.size(), 4u);
}

TEST_F(UIRenderTest, FilledImagesShowTheirFraction) {
  auto* rt = MakeRect("Bar", {200, 50});
  auto* img = rt->gameObject()->AddComponent<engine::Image>();
  img->SetType(engine::Image::Type::Filled);
  img->SetFillAmount(0.25f);
  auto mesh = img->GetMesh();
  float maxX = -1e9f;
  for (const auto& v : mesh.vertices) maxX = std::max(maxX, v.position.x);
  // The bar spans -100 to 100 around its pivot, and a quarter of 200 is 50, so the filled part
  // ends at x = -50.
  EXPECT_FLOAT_EQ(maxX, -100 + 50);
  img->SetFillAmount(1.5f);  // clamped
  EXPECT_FLOAT_EQ(img->fillAmount(), 1);
  img->SetFillAmount(0);
  // Nothing filled means no vertices at all, not a quad of zero width.
  EXPECT_TRUE(img->GetMesh().vertices.empty());
  img->SetFillMethod(engine::Image::FillMethod::Radial360);
  img->SetFillAmount(0.5f);
  // Half a turn takes more than four triangles, at three indices each.
  EXPECT_GT(img->GetMesh().indices.size(), 12u);
}

TEST_F(UIRenderTest, LayoutFilesBuildNamedTrees) {
  // Besides plain nodes, the tree holds an unknown component type, which must not stop the build,
  // an inactive node, and two nodes named Content under different parents.
  const char* layout = R"({
    "name": "Panel", "rect": {"size": [500, 300]},
    "components": [ {"type": "Image", "color": "#FF000080"}, {"type": "NoSuchThing"} ],
    "children": [
      { "name": "Content", "children": [
          { "name": "Bg", "components": [ {"type": "Image"} ], "children": [
              { "name": "Pos", "active": false, "rect": {"rotation": -30}, "components": [ {"type": "Text", "text": "+{0}", "fontSize": 30} ] } ] } ] },
      { "name": "Scroll", "components": [ {"type": "ScrollRect", "content": "Content"} ],
        "children": [ { "name": "Content", "rect": {"size": [500, 900]} } ] }
    ] })";
  engine::GameObject* root = engine::UILayout::BuildFromText(layout, canvasObject->transform(), "test");
  ASSERT_NE(root, nullptr);
  // The path goes down by child names, and the lookup reaches the last node even though it is
  // inactive.
  engine::Transform* pos = root->transform()->Find("Content/Bg/Pos");
  ASSERT_NE(pos, nullptr);
  EXPECT_FALSE(pos->gameObject()->activeSelf());
  EXPECT_EQ(pos->gameObject()->GetComponent<engine::Text>()->text(), "+{0}");
  // Turned clockwise about its pivot, the node's left edge leans right at the top.
  const auto corners = pos->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
  // A rotation of -30 degrees is clockwise, which carries the top-left corner to the right of the
  // bottom-left one by half the node's height.
  EXPECT_LT(corners[0].x + 1.0f, corners[1].x) << "bottom-left, then top-left";
  // The last two hex digits are alpha: 80 is 128 of 255.
  EXPECT_FLOAT_EQ(root->GetComponent<engine::Image>()->color().a, 128 / 255.0f);
  auto* scroll = root->transform()->Find("Scroll")->gameObject()->GetComponent<engine::ScrollRect>();
  ASSERT_NE(scroll->content(), nullptr);
  EXPECT_FLOAT_EQ(scroll->content()->rect().height, 900);  // its own child, not the root's
  // Text that is not valid JSON, or a child that is a number instead of an object, gives null and
  // not a partial tree.
  EXPECT_EQ(engine::UILayout::BuildFromText("{ not json", nullptr, "bad"), nullptr);
  EXPECT_EQ(engine::UILayout::BuildFromText(R"({"name": "x", "children": [3]})", nullptr, "bad child"), nullptr);
}

}  // namespace
