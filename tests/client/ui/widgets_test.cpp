/*
 * Tests the small client widgets one by one, each built by hand below the fixture's root. Rect
 * creates an object of a given size and Tap sends a press and a release through InputInjector, so
 * clicks take the same route as real input. Several widgets need a Step after being added before
 * they respond. Animated ones are stepped to their end with StepFor, in places with the time scale
 * at 0. The localization tests share the static language maps, so a changed entry has to be put
 * back.
 */
#include "client/ui/button_click_effect.h"
#include "client/ui/button_text.h"
#include "client/ui/cell_child_click_event.h"
#include "client/ui/hole_mask.h"
#include "client/ui/language.h"
#include "client/ui/localization_image.h"
#include "client/ui/localization_text.h"
#include "client/ui/page_view.h"
#include "client/ui/switch_view.h"
#include "client/ui/ui_custom_gradient.h"
#include "client_ui_fixture.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input_injector.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace {

using engine::InputInjector;

class WidgetsTest : public clientuitest::ClientUIFixture {
 protected:
  // Without a parent the object goes directly under root. Siblings created later lie above earlier
  // ones, which the mask test relies on.
  engine::RectTransform* Rect(const std::string& name, glm::vec2 size, engine::GameObject* parent = nullptr) {
    auto* go = engine::GameObject::Create(name, parent ? parent : root);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta(size);
    return rt;
  }
  // Press and release get a frame each, so a tap advances the clock by two frames.
  void Tap(glm::vec2 p) {
    InputInjector::Press(p);
    Step();
    InputInjector::Release(p);
    Step();
  }
  // Half of the 1080 x 1920 canvas, where a rectangle of default placement is centred.
  const glm::vec2 centre{540, 960};
};

TEST_F(WidgetsTest, SwitchClickedTwiceWithinItsMoveChangesOnce) {
  auto* bgRt = Rect("Switch", {120, 60});
  auto* bg = bgRt->gameObject()->AddComponent<engine::Image>();
  auto* handleRt = Rect("Handle", {52, 52}, bgRt->gameObject());
  auto* handle = handleRt->gameObject()->AddComponent<engine::Image>();
  // The handle lies over the background and could take the pointer in its place, but the button is
  // on the background.
  handle->SetRaycastTarget(false);
  auto* sw = bgRt->gameObject()->AddComponent<SwitchView>();
  sw->bg = engine::Ref<engine::Image>(bg);
  sw->handle = engine::Ref<engine::Image>(handle);
  std::vector<bool> states;
  sw->OnStateChanged.AddListener([&](bool on) { states.push_back(on); });
  Step();  // Start gives the background its button

  engine::Time::SetTimeScale(0);  // a panel is open: the switch still animates
  Tap(centre);
  Tap(centre);  // 2 frames later: the handle is still moving
  StepFor(0.3);
  EXPECT_TRUE(sw->select);
  // The second tap arrived during the move and was dropped, not queued. One event was sent and the
  // switch stays on.
  EXPECT_EQ(states, std::vector<bool>{true});
  EXPECT_NEAR(handleRt->anchoredPosition().x, sw->selectPos, 0.01f);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(bg->color()[c], sw->bgSelect[c], 1e-5f);
  Tap(centre);  // after the move a tap switches back
  StepFor(0.3);
  EXPECT_FALSE(sw->select);
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  // Without animation and without callback: at once, no event.
  sw->SetSelect(true, false, false);
  EXPECT_NEAR(handleRt->anchoredPosition().x, sw->selectPos, 0.01f);
  // The state changed but the event count did not, so a caller can set the switch without
  // triggering its own listener.
  EXPECT_EQ(states.size(), 2u);
}

TEST_F(WidgetsTest, PagePositionsOfAThreePageView) {
  auto* view = Rect("Pages", {600, 400});
  view->gameObject()->AddComponent<engine::Image>();  // what the pointer drags
  auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
  scroll->vertical = false;
  scroll->inertia = false;
  auto* content = Rect("Content", {1800, 400}, view->gameObject());
  // Pivot and anchors sit on the left edge, so an anchored x of 0 shows page 0 and page i is
  // reached at -600 * i.
  content->SetPivot({0, 0.5f});
  content->SetAnchors({0, 0.5f}, {0, 0.5f});
  content->SetAnchoredPosition({0, 0});
  scroll->SetContent(content);
  for (int i = 0; i < 3; ++i) {
    auto* page = Rect("Page", {600, 400}, content->gameObject());
    page->SetAnchors({0, 0.5f}, {0, 0.5f});
    // Page centres land at 300, 900 and 1500, filling the 1800 wide content without gaps.
    page->SetAnchoredPosition({300 + 600.0f * i, 0});
  }
  auto* pv = view->gameObject()->AddComponent<PageView>();
  pv->smooting = 5;
  std::vector<int> pages;
  pv->OnPageChanged.AddListener([&](int i) { pages.push_back(i); });
  Step();
  // The content can travel 1800 - 600 = 1200, and the pages start at 0, 600 and 1200. Divided by
  // 1200 that gives 0, 0.5 and 1.
  EXPECT_EQ(pv->posList, (std::vector<float>{0, 0.5f, 1}));

  pv->PageTo(2);
  // PageTo jumps without animation, so the position is right before any frame is stepped.
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1, 1e-4f);
  EXPECT_NEAR(content->anchoredPosition().x, -1200, 0.01f);
  engine::LogCapture log;
  // Valid indices are 0 to 2. Index 3 is logged and ignored: no event is sent for it.
  pv->PageTo(3);
  EXPECT_TRUE(log.Contains("page index not exist."));
  EXPECT_EQ(pages, std::vector<int>{2});

  // A drag from page 2 towards page 1 that stops past the half-way point snaps to page 1.
  engine::Time::SetTimeScale(0);
  InputInjector::Press(centre);
  Step();
  InputInjector::Move(centre + glm::vec2(200, 0));
  Step();
  // Dragging 400 to the right takes the content from -1200 to about -800, a normalized position
  // near 0.67. That is closer to 0.5 than to 1, the border being 0.75, so page 1 wins.
  InputInjector::Move(centre + glm::vec2(400, 0));
  Step();
  InputInjector::Release(centre + glm::vec2(400, 0));
  Step();
  // The page change is reported on release, before the slide to the page has finished.
  EXPECT_EQ(pages, (std::vector<int>{2, 1}));
  StepFor(0.5);
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.5f, 1e-3f);
  EXPECT_TRUE(pv->stopMove);
}

struct LocalizationCase {
  const char* key;
  const char* plain;
  const char* expected;
};

TEST_F(WidgetsTest, LocalizationTextLooksUpItsKey) {
  const std::vector<LocalizationCase> cases = {
      {"Help", "plain", "Help"},    // the current map wins
      {"Like", "plain", "点赞"},    // only the default map has it
      {"Nope", "plain", "plain"},   // neither: the plain text
      {"", "plain", "plain"},       // no key: plain text
  };
  for (const auto& c : cases) {
    auto* rt = Rect("L", {200, 50});
    // A fresh component for each case, so that no text remembered from an earlier key can
    // influence the result.
    auto* t = rt->gameObject()->AddComponent<LocalizationText>();
    t->SetPlainText(c.plain);
    t->SetKey(c.key);
    EXPECT_EQ(t->text(), c.expected) << c.key;
  }
}

TEST_F(WidgetsTest, LocalizationTextRemembersAndForgets) {
  auto* t = Rect("L", {200, 50})->gameObject()->AddComponent<LocalizationText>();
  t->SetKey("Help");
  EXPECT_EQ(t->text(), "Help");
  t->SetLocalizedText("自定义");
  EXPECT_EQ(t->text(), "自定义");
  Language::m_Language["Help"] = "Aide";
  // A language change looks the key up again and overrides the text set by SetLocalizedText.
  LocalizationText::DispatchLanguageChanged();
  EXPECT_EQ(t->text(), "Aide");
  // m_Language is static, so the original entry is restored for the tests that follow.
  Language::m_Language["Help"] = "Help";
  t->SetKey("Like");  // a new key forgets what was remembered
  EXPECT_EQ(t->text(), "点赞");
  EXPECT_EQ(Language::GetLanguageCode(), "US");
}

TEST_F(WidgetsTest, LocalizationImageLoadsFromItsSearchPath) {
  engine::Sprite s;
  s.name = "zh/banner";
  engine::SpriteAtlas::Add(s);
  auto* img = Rect("I", {10, 10})->gameObject()->AddComponent<LocalizationImage>();
  img->m_SearchPath = "zh";
  // The sprite is looked up as search path, slash, name: "zh" and "banner" give "zh/banner".
  img->SetSpriteName("banner");
  ASSERT_TRUE(img->sprite());
  EXPECT_EQ(img->sprite()->name, "zh/banner");
  img->SetSpriteName("missing");  // not found: keeps what it has
  EXPECT_EQ(img->sprite()->name, "zh/banner");
}

TEST_F(WidgetsTest, HoleMaskLetsThePointerThroughOnlyInsideTheHole) {
  int clicks = 0;
  // The target fills the canvas, so a tap that misses it was stopped by the mask and did not
  // merely land beside it.
  auto* target = Rect("Target", {1080, 1920});
  target->gameObject()->AddComponent<engine::Image>();
  target->gameObject()->AddComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
  auto* holeRt = Rect("Hole", {200, 200});
  auto* hole = holeRt->gameObject()->AddComponent<HoleMask>();
  Tap(centre);  // inside the hole
  EXPECT_EQ(clicks, 1);
  Tap({100, 100});  // outside: the mask takes it
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(hole->Raycast({100, 100}));
  // Drawn, it spans the whole canvas and names its own rectangle as the hole.
  engine::Rect cut;
  ASSERT_TRUE(hole->HoleRect(cut));
  EXPECT_EQ(cut, holeRt->worldRect());
  const auto& mesh = hole->GetMesh();
  ASSERT_EQ(mesh.vertices.size(), 4u);
  // Starts out inverted, so the first vertex replaces both bounds.
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const auto& v : mesh.vertices) {
    // Mesh positions are local to the hole's transform and have to be converted before they can be
    // compared with the canvas.
    const glm::vec2 world(holeRt->transform()->TransformPoint(v.position));
    lo = glm::min(lo, world);
    hi = glm::max(hi, world);
  }
  EXPECT_NEAR(lo.x, 0.0f, 1e-3f);
  EXPECT_NEAR(lo.y, 0.0f, 1e-3f);
  EXPECT_NEAR(hi.x, 1080.0f, 1e-3f);
  EXPECT_NEAR(hi.y, 1920.0f, 1e-3f);
  hole->SetEnabled(false);
  EXPECT_TRUE(hole->IsRaycastLocationValid(centre));  // inactive: a hit everywhere
}

TEST_F(WidgetsTest, GradientColoursBottomToTopThroughTheCentre) {
  auto* rt = Rect("G", {100, 100});
  auto* img = rt->gameObject()->AddComponent<engine::Image>();
  auto* g = rt->gameObject()->AddComponent<UICustomGradient>();
  g->bottomColor = {0, 0, 0, 1};
  g->topColor = {1, 1, 1, 1};
  g->center = 0.25f;
  // The colours are plain fields and setting them does not rebuild the mesh, so a rebuild is
  // requested here.
  img->SetVerticesDirty();
  const auto& mesh = img->GetMesh();
  ASSERT_EQ(mesh.vertices.size(), 4u);
  for (const auto& v : mesh.vertices) {
    // The rectangle is centred on y = 0, so negative vertices are the bottom edge and take
    // bottomColor.
    const float expected = v.position.y < 0 ? 0.0f : 1.0f;
    EXPECT_FLOAT_EQ(v.color.r, expected);
  }
  // Below the centre the colour runs from bottomColor to the halfway mix. At 0.25 of 0.25 it is
  // the full mix, 0.5. At 0.125 it is half of that, 0.25.
  EXPECT_EQ(g->CenterColor(0.25f), glm::vec4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(g->CenterColor(0.125f), glm::vec4(0.25f, 0.25f, 0.25f, 1));
  // With the centre at an end, one of the two halves has no height. A centre of 0 then answers
  // bottomColor and a centre of 1 answers topColor.
  g->center = 0;
  EXPECT_EQ(g->CenterColor(0.9f), g->bottomColor);
  g->center = 1;
  EXPECT_EQ(g->CenterColor(0.1f), g->topColor);
}

TEST_F(WidgetsTest, ClickSoundIsAddedOnceAndButtonTextSwitchesOutlines) {
  auto* rt = Rect("B", {100, 100});
  rt->gameObject()->AddComponent<engine::Image>();
  auto* button = rt->gameObject()->AddComponent<engine::Button>();
  auto* effect = rt->gameObject()->AddComponent<ButtonClickEffect>();
  Step();
  effect->ResetClickSound();
  effect->ResetClickSound();
  // Repeated resets leave a single listener, otherwise one click would play the sound several
  // times.
  EXPECT_EQ(button->onClick.listenerCount(), 1);

  auto* label = Rect("Label", {100, 40}, rt->gameObject());
  label->gameObject()->AddComponent<engine::Text>();
  auto* outline = label->gameObject()->AddComponent<engine::Outline>();
  auto* hidden = Rect("Hidden", {10, 10}, rt->gameObject());
  auto* hiddenOutline = hidden->gameObject()->AddComponent<engine::Outline>();
  // Only outlines on active children are switched. This one keeps its state, as the check after
  // disabling the button shows.
  hidden->gameObject()->SetActive(false);
  ButtonText::interactable(button, false);
  EXPECT_FALSE(button->interactable());
  EXPECT_FALSE(outline->enabled());
  EXPECT_TRUE(hiddenOutline->enabled());
  ButtonText::interactable(button, true);
  EXPECT_TRUE(outline->enabled());
}

TEST_F(WidgetsTest, CellChildClickForwardsItsIdentity) {
  auto* rt = Rect("Cell", {200, 200});
  rt->gameObject()->AddComponent<engine::Image>();
  auto* e = rt->gameObject()->AddComponent<CellChildClickEvent>();
  e->ReuseIdentifier = "rank";
  e->Path = "Avatar";
  std::string got;
  e->callback = [&](const std::string& id, const std::string& path) { got = id + ":" + path; };
  Tap(centre);
  // Both strings are passed on unchanged, so one callback can tell several cells and children
  // apart.
  EXPECT_EQ(got, "rank:Avatar");
}

}  // namespace
