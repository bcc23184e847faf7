/*
 * Feeds injected pointer input through the engine and checks which UI component reacts. Probes log
 * the events that reach them, while buttons, toggles and a scroll view show the effect in their
 * own state. Input is injected first and takes effect in the next Step, so a press and its release
 * go in separate frames. The cases cover stacking order, raycast filters, bubbling, dragging
 * against clicking, scrolling, toggle groups and the button tint.
 */
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/input_injector.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/toggle.h"
#include "ui_fixture.h"

namespace {

using engine::InputInjector;

// Records every pointer event that reaches its object.
class Probe : public engine::Behaviour<Probe>,
              public engine::IPointerDownHandler,
              public engine::IPointerUpHandler,
              public engine::IPointerClickHandler,
              public engine::IBeginDragHandler,
              public engine::IDragHandler,
              public engine::IEndDragHandler {
 public:
  // Events in order of arrival, with a run of drags stored as one entry, so the expected lists
  // don't depend on how many frames a drag lasts.
  std::vector<std::string> events;
  void OnPointerDown(engine::PointerEventData&) override { events.push_back("down"); }
  void OnPointerUp(engine::PointerEventData&) override { events.push_back("up"); }
  void OnPointerClick(engine::PointerEventData&) override { events.push_back("click"); }
  void OnBeginDrag(engine::PointerEventData&) override { events.push_back("begin"); }
  void OnDrag(engine::PointerEventData&) override {
    if (events.empty() || events.back() != "drag") events.push_back("drag");
  }
  void OnEndDrag(engine::PointerEventData&) override { events.push_back("end"); }
};

class EventSystemTest : public uitest::UIFixture {
 protected:
  // A full-screen-centred image with a probe, 400 x 400 around the screen centre.
  Probe* Target(const std::string& name, engine::GameObject* parent = nullptr) {
    auto* rt = MakeRect(name, {400, 400}, parent);
    // The image is what the pointer hits; the probe only listens on the same object.
    rt->gameObject()->AddComponent<engine::Image>();
    return rt->gameObject()->AddComponent<Probe>();
  }
  void Tap(glm::vec2 p) {
    // The step between press and release lets the event system see the pointer down for one frame
    // before it goes up.
    InputInjector::Press(p);
    Step();
    InputInjector::Release(p);
    Step();
  }
  const glm::vec2 centre{540, 960};
};

TEST_F(EventSystemTest, EventsReachTheTopMostTargetOnly) {
  Probe* under = Target("Under");
  Probe* over = Target("Over");  // later sibling: drawn on top
  Tap(centre);
  EXPECT_EQ(over->events, (std::vector<std::string>{"down", "up", "click"}));
  EXPECT_TRUE(under->events.empty());
  EXPECT_TRUE(engine::Input::IsPointerOverUI());
  // A higher canvas order wins over hierarchy order.
  auto* topCanvas = MakeRect("Popup", {1080, 1920});
  // The popup is created last and would cover the others by hierarchy, but its own sorting order
  // of -5 puts it below them. The second tap therefore goes to "Over" again, doubling its 3 events
  // to 6.
  topCanvas->gameObject()->AddComponent<engine::Canvas>()->SetOverrideSorting(true);
  topCanvas->gameObject()->GetComponent<engine::Canvas>()->SetSortingOrder(-5);
  Probe* low = Target("Low", topCanvas->gameObject());
  Tap(centre);
  EXPECT_TRUE(low->events.empty());
  EXPECT_EQ(over->events.size(), 6u);
}

TEST_F(EventSystemTest, NonTargetsAndGroupsLetThePointerThrough) {
  Probe* under = Target("Under");
  auto* cover = MakeRect("Cover", {400, 400});
  // Both the cover and the group's child lie on top of "Under" at the tapped point. One opts out
  // by its own flag, the other through blocksRaycasts on its parent.
  cover->gameObject()->AddComponent<engine::Image>()->SetRaycastTarget(false);
  auto* groupRoot = MakeRect("Group", {400, 400});
  auto* group = groupRoot->gameObject()->AddComponent<engine::CanvasGroup>();
  group->blocksRaycasts = false;
  Target("InGroup", groupRoot->gameObject());
  Tap(centre);
  EXPECT_EQ(under->events, (std::vector<std::string>{"down", "up", "click"}));
  // Outside every rectangle nothing is hit.
  Tap({10, 10});
  EXPECT_EQ(under->events.size(), 3u);
  // The targets span 340 to 740 in x and 760 to 1160 in y, so the tap at (10, 10) hits none of
  // them.
  EXPECT_FALSE(engine::Input::IsPointerOverUI());
}

TEST_F(EventSystemTest, ReleaseElsewhereIsNoClickAndEventsBubbleToTheHandler) {
  auto* buttonRt = MakeRect("Button", {400, 400});
  buttonRt->gameObject()->AddComponent<engine::Image>();
  auto* button = buttonRt->gameObject()->AddComponent<engine::Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  // The hit is a child label; the click goes up to the button.
  auto* label = MakeRect("Label", {100, 50}, buttonRt->gameObject());
  label->gameObject()->AddComponent<engine::Image>();
  Tap(centre);
  EXPECT_EQ(clicks, 1);
  InputInjector::Press(centre);
  Step();
  // A release off the button gives no click, yet the button must still leave its pressed state.
  InputInjector::Release({10, 10});
  Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->isPressed());
  button->SetInteractable(false);
  Tap(centre);
  EXPECT_EQ(clicks, 1);
  button->SetInteractable(true);
  // The button itself is interactable again here; the canvas group alone now has to block the
  // click.
  buttonRt->gameObject()->AddComponent<engine::CanvasGroup>()->interactable = false;
  Tap(centre);
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, DragStartsPastTheThresholdAndCancelsTheClick) {
  Probe* p = Target("Drag");
  InputInjector::Press(centre);
  Step();
  InputInjector::Move(centre + glm::vec2(5, 0));  // below the 10 px threshold
  Step();
  // 40 px is past the threshold, so the drag begins now, and from then on the release can't count
  // as a click: "up" is followed by "end" and no "click" appears.
  InputInjector::Move(centre + glm::vec2(40, 0));
  Step();
  InputInjector::Move(centre + glm::vec2(80, 0));
  Step();
  InputInjector::Release(centre + glm::vec2(80, 0));
  Step();
  EXPECT_EQ(p->events, (std::vector<std::string>{"down", "begin", "drag", "up", "end"}));
}

TEST_F(EventSystemTest, ButtonInsideAScrollViewScrollsInsteadOfClicking) {
  auto* view = MakeRect("View", {400, 400});
  view->gameObject()->AddComponent<engine::Image>();
  view->gameObject()->AddComponent<engine::RectMask2D>();
  auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
  scroll->horizontal = false;
  // Without inertia the content stays where the pointer leaves it, so its position can be checked
  // exactly after the release.
  scroll->inertia = false;
  scroll->movementType = engine::ScrollRect::MovementType::Clamped;
  auto* content = MakeRect("Content", {400, 1200}, view->gameObject());
  // With pivot and anchors at the top centre, anchoredPosition.y is the distance scrolled: 0 at
  // the top, and 1200 - 400 = 800 at the bottom.
  content->SetPivot({0.5f, 1});
  content->SetAnchors({0.5f, 1}, {0.5f, 1});
  content->SetAnchoredPosition({0, 0});
  scroll->SetContent(content);
  auto* item = MakeRect("Item", {400, 100}, content->gameObject());
  item->SetAnchors({0.5f, 1}, {0.5f, 1});
  item->SetPivot({0.5f, 1});
  item->SetAnchoredPosition({0, 0});
  item->gameObject()->AddComponent<engine::Image>();
  int clicks = 0;
  item->gameObject()->AddComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
  // The normalised position runs the other way: 1 is the top and 0 the bottom.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);

  // The view spans y 760 to 1160 with y pointing up, and the item fills its top 100 px, from 1060
  // to 1160, so 1110 lies on the item.
  const glm::vec2 onItem(540, 960 + 150);
  InputInjector::Press(onItem);
  Step();
  // The first 50 px move already passes the drag threshold, so the scroll view takes the gesture
  // over from the button.
  for (int i = 1; i <= 4; ++i) {
    InputInjector::Move(onItem + glm::vec2(0, 50.0f * i));
    Step();
  }
  InputInjector::Release(onItem + glm::vec2(0, 200));
  Step();
  EXPECT_EQ(clicks, 0);
  // The content follows the full 200 px, including the stretch before the drag was recognised,
  // which leaves the position at 1 - 200 / 800 = 0.75.
  EXPECT_NEAR(content->anchoredPosition().y, 200, 0.5f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 200.0f / 800.0f, 1e-3f);
  // Clamped: dragging far down cannot show past the top.
  InputInjector::Press(onItem);
  Step();
  // Going down 900 px would leave the content far below its start; clamping stops it at 0.
  InputInjector::Move(onItem - glm::vec2(0, 900));
  Step();
  InputInjector::Release(onItem - glm::vec2(0, 900));
  Step();
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5f);
  // An item scrolled out of the viewport is clipped for the pointer too.
  scroll->SetVerticalNormalizedPosition(0);
  Tap(onItem);
  EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemTest, ToggleFlipsAndGroupKeepsOneOn) {
  auto* groupGo = MakeRect("Tabs", {400, 400})->gameObject();
  auto* group = groupGo->AddComponent<engine::ToggleGroup>();
  std::vector<engine::Toggle*> toggles;
  for (int i = 0; i < 2; ++i) {
    auto* rt = MakeRect("Tab", {100, 100}, groupGo);
    // The tabs are 100 wide and 150 apart, so a tap at centre + 150 lands in the middle of the
    // second one.
    rt->SetAnchoredPosition({i * 150.0f, 0});
    rt->gameObject()->AddComponent<engine::Image>();
    auto* t = rt->gameObject()->AddComponent<engine::Toggle>();
    // The starting states are set silently and before joining the group, so the first tab is on
    // and the second off when the group takes over.
    t->SetIsOnWithoutNotify(i == 0);
    t->SetGroup(group);
    toggles.push_back(t);
  }
  std::vector<bool> changes;
  toggles[1]->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
  Tap(centre + glm::vec2(150, 0));
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_FALSE(toggles[0]->isOn());
  Tap(centre + glm::vec2(150, 0));  // the only one on cannot be switched off
  EXPECT_TRUE(toggles[1]->isOn());
  // The listener hears of the first tap only: the second tap leaves the state as it was and so
  // reports nothing.
  EXPECT_EQ(changes, std::vector<bool>{true});
}

}  // namespace

namespace {

class ButtonTintTest : public uitest::UIFixture {};

TEST_F(ButtonTintTest, TintIsKeptApartFromTheGraphicsColour) {
  auto* rt = MakeRect("B", {100, 100});
  auto* img = rt->gameObject()->AddComponent<engine::Image>();
  img->SetColor({1, 0, 0, 1});
  auto* button = rt->gameObject()->AddComponent<engine::Button>();
  button->SetInteractable(false);
  EXPECT_EQ(img->color(), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(img->tint(), button->disabledColor);
  // If disabling had overwritten the colour and enabling restored a saved copy, this green would
  // be lost and red would return. The tint is a separate value that goes back to plain white.
  img->SetColor({0, 1, 0, 1});  // recoloured while disabled
  button->SetInteractable(true);
  EXPECT_EQ(img->color(), glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(img->tint(), glm::vec4(1));
}

}  // namespace
