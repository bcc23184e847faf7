/*
 * Drives the panel stack in mPages and checks what follows from each change to it. ShowPanel adds
 * a panel or shows it again depending on the SingleMode, Back closes the top panel and brings back
 * the one below, and Remove takes a panel out without reviving another. The time scale, the title
 * bar and the idle listener all depend on whether the stack is empty or which panel is on top.
 * Animated calls need StepFor before their end state can be checked, while calls without animation
 * are checked straight away. The later tests reach panels by field name, through SetPanel, a scene
 * layout or the manager's own limit prompt.
 */
#include "client/ui/prompt_panel.h"
#include "client_ui_fixture.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"

namespace {

using clientuitest::TestPanel;

class UIManagerTest : public clientuitest::ClientUIFixture {};

TEST_F(UIManagerTest, OpeningTheTopPanelAgainOnlyShowsItAgain) {
  TestPanel* a = Panel("A");
  manager->ShowPanel(a, true, std::string("one"), SingleMode::SingleTop);
  manager->ShowPanel(a, true, std::string("two"), SingleMode::SingleTop);
  // SingleTop finds A already on top, so the stack keeps one entry, but the new data still reaches
  // the panel: both strings are recorded.
  EXPECT_EQ(manager->mPages.size(), 1u);
  EXPECT_EQ(a->shows, (std::vector<std::string>{"one", "two"}));
  // Standard mode stacks a second entry, as asked.
  manager->ShowPanel(a, false, std::string("three"), SingleMode::Standard);
  EXPECT_EQ(manager->mPages.size(), 2u);
}

TEST_F(UIManagerTest, CoveredPanelDeactivatesAfterTheCoverEntersAndComesBackOnBack) {
  TestPanel* a = Panel("A");
  TestPanel* b = Panel("B");
  manager->ShowPanel(a, false, std::string("a"), SingleMode::SingleTop);
  manager->ShowPanel(b, true, std::string("b"), SingleMode::SingleTop);
  StepFor(0.15);  // B is half-way through its 0.3 s pop-in
  // A has to stay visible while B is still growing over it, otherwise the screen behind B would be
  // bare during the pop-in.
  EXPECT_TRUE(a->gameObject()->activeSelf());
  // 0.15 + 0.25 = 0.40 s, past the 0.3 s entry, so the covered panel has been switched off by now.
  StepFor(0.25);
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_TRUE(b->gameObject()->activeSelf());

  // Without animation the swap is complete when Back returns, so no step is needed before the
  // checks.
  UIManager::Back(false);
  EXPECT_FALSE(b->gameObject()->activeSelf());
  EXPECT_TRUE(a->gameObject()->activeSelf());
  // Coming back shows A once more, this time without data. The recorded entry is "null" and not
  // the "a" it was first opened with.
  EXPECT_EQ(a->shows.back(), "null");
  EXPECT_TRUE(manager->IsTop(a));
}

TEST_F(UIManagerTest, RemoveLeavesThePanelBelowInactiveUntilBack) {
  TestPanel* a = Panel("A");
  TestPanel* b = Panel("B");
  manager->ShowPanel(a, false, {}, SingleMode::SingleTop);
  manager->ShowPanel(b, false, {}, SingleMode::SingleTop);
  // B entered without animation, so A is switched off within the ShowPanel call itself.
  EXPECT_FALSE(a->gameObject()->activeSelf());
  UIManager::Remove(b, false);
  // Being on top of the stack does not imply being active: after Remove, A is the top entry and
  // still switched off. Code that needs the lower panel visible again has to go through Back.
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_TRUE(manager->IsTop(a));
  // Removing something that is not stacked only refreshes the bar.
  UIManager::Remove(b, false);
  EXPECT_EQ(manager->mPages.size(), 1u);
  // Back closes A (the top) and nothing is left to reactivate.
  TestPanel* c = Panel("C");
  manager->ShowPanel(c, false, {}, SingleMode::SingleTop);
  // The stack is A, C at this point. This call closes C and reactivates A, which had been inactive
  // since B covered it.
  UIManager::Back(false);
  EXPECT_TRUE(a->gameObject()->activeSelf());
}

TEST_F(UIManagerTest, TimeScaleIsZeroWhileAnyPanelIsOpen) {
  TestPanel* a = Panel("A");
  TestPanel* b = Panel("B");
  EXPECT_EQ(engine::Time::timeScale(), 1);
  manager->ShowPanel(a, true, {}, SingleMode::SingleTop);
  StepFor(0.5);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  manager->ShowPanel(b, true, {}, SingleMode::SingleTop);
  StepFor(0.5);
  UIManager::Back(true);
  StepFor(0.5);
  // Closing B leaves A on the stack, so the game stays paused. The scale depends on the stack
  // being empty, not on a single panel closing.
  EXPECT_EQ(engine::Time::timeScale(), 0);
  UIManager::Back(true);
  // The scale returns as soon as the last panel leaves the stack, without waiting for its exit
  // animation.
  EXPECT_EQ(engine::Time::timeScale(), 1);
  StepFor(0.5);  // the exit animation ran on unscaled time and deactivated the panel
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_TRUE(manager->mPages.empty());
  // Back with nothing open only refreshes.
  UIManager::Back(true);
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(UIManagerTest, BlockingPanelStaysOpenThroughBack) {
  TestPanel* a = Panel("A");
  // While block is set, Back leaves the stack alone and does not even call the panel's hide, which
  // is why hides stays 0.
  a->block = true;
  manager->ShowPanel(a, false, {}, SingleMode::SingleTop);
  UIManager::Back(true);
  StepFor(0.5);
  EXPECT_TRUE(a->gameObject()->activeSelf());
  EXPECT_TRUE(manager->IsTop(a));
  EXPECT_EQ(a->hides, 0);
  // The flag is read on each Back, so clearing it is enough for the next call to close the panel.
  a->block = false;
  UIManager::Back(false);
  EXPECT_FALSE(a->gameObject()->activeSelf());
}

TEST_F(UIManagerTest, BackHidesTheNativeAdFirst) {
  int hidden = 0;
  // The hook is static and this lambda refers to a local variable. It must be cleared before the
  // test ends, or a later Back would write to a dead stack frame.
  UIManager::hideNative = [&] { ++hidden; };
  // No panel is open here, so the hook runs even when there is nothing to close.
  UIManager::Back(false);
  UIManager::hideNative = nullptr;
  EXPECT_EQ(hidden, 1);
}

TEST_F(UIManagerTest, PanelsMatchByObjectName) {
  TestPanel* a = Panel("Same");
  TestPanel* twin = Panel("Same");
  manager->ShowPanel(a, false, {}, SingleMode::SingleTop);
  // The twin is a different object, but the stack compares names, so SingleTop takes it for the
  // panel already on top. Its Show receives "x", yet it is neither stacked nor activated. Panels
  // that should stack separately therefore need distinct object names.
  manager->ShowPanel(twin, false, std::string("x"), SingleMode::SingleTop);
  EXPECT_EQ(manager->mPages.size(), 1u);
  EXPECT_EQ(twin->shows, std::vector<std::string>{"x"});  // shown again, not stacked
  EXPECT_FALSE(twin->gameObject()->activeSelf());
}

TEST_F(UIManagerTest, SingleTaskPopsBackToTheNamedPanel) {
  TestPanel* a = Panel("A");
  TestPanel* b = Panel("B");
  TestPanel* c = Panel("C");
  for (TestPanel* p : {a, b, c}) manager->ShowPanel(p, false, {}, SingleMode::Standard);
  // The stack is A, B, C. SingleTask finds A at the bottom, closes what lies above it and shows A
  // with the new data, taking the size from 3 to 1.
  manager->ShowPanel(a, false, std::string("again"), SingleMode::SingleTask);
  EXPECT_EQ(manager->mPages.size(), 1u);
  EXPECT_EQ(a->shows.back(), "again");
  EXPECT_FALSE(b->gameObject()->activeSelf());
  EXPECT_FALSE(c->gameObject()->activeSelf());
  // A popped panel gets its hide call exactly once, even though it goes as part of a group.
  EXPECT_EQ(c->hides, 1);
}

TEST_F(UIManagerTest, SlidePanelEntersFromTheRightOnUnscaledTime) {
  TestPanel* a = Panel("A", /*right=*/true);
  auto* rt = a->GetComponent<engine::RectTransform>();
  manager->ShowPanel(a, true, {}, SingleMode::SingleTop);
  // The start offset is set inside ShowPanel, before any frame has run, so the panel never flashes
  // at its resting place of 0.
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 800);
  StepFor(0.4);  // time scale is 0 by now, the slide still finishes
  EXPECT_NEAR(rt->anchoredPosition().x, 0, 0.01f);
  // The exit is the entry reversed: x goes from 0 back to 800, and only then is the object
  // inactive.
  UIManager::Back(true);
  StepFor(0.3);
  EXPECT_NEAR(rt->anchoredPosition().x, 800, 0.01f);
  EXPECT_FALSE(a->gameObject()->activeSelf());
}

TEST_F(UIManagerTest, IdleHookRunsAfterTheLastPanelCloses) {
  TestPanel* a = Panel("A");
  TestPanel* b = Panel("B");
  int calls = 0;
  std::vector<std::string> order;
  // A chain: the first listener opens B and installs the next one, as the login pop-ups do.
  manager->SetIdleListener([&] {
    ++calls;
    order.push_back("first");
    manager->ShowPanel(b, false, {}, SingleMode::SingleTop);
    manager->SetIdleListener([&] {
      order.push_back("second");
      return false;
    });
    return false;
  });
  manager->ShowPanel(a, false, {}, SingleMode::SingleTop);
  // Emptying the stack starts the 0.4 s wait. At 0.3 s nothing has been called, at 0.5 s the first
  // listener has.
  UIManager::Back(false);
  StepFor(0.3);
  EXPECT_EQ(calls, 0);  // 0.4 s have not passed
  StepFor(0.2);
  EXPECT_EQ(order, std::vector<std::string>{"first"});
  // The first listener left B open, so the next wait starts only when B closes and the stack is
  // empty again.
  UIManager::Back(false);
  StepFor(0.5);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  // The second listener answered false and installed no successor, so the slot is empty.
  EXPECT_FALSE(manager->idleListener);
  // Nothing left: a later trigger calls nobody.
  manager->TryTriggerIdle();
  StepFor(0.5);
  EXPECT_EQ(order.size(), 2u);
}

TEST_F(UIManagerTest, IdleListenerAnsweringTrueStaysForTheNextTrigger) {
  int calls = 0;
  manager->SetIdleListener([&] {
    ++calls;
    return true;
  });
  manager->TryTriggerIdle();
  StepFor(0.5);
  manager->TryTriggerIdle();
  StepFor(0.5);
  EXPECT_EQ(calls, 2);
  // With a panel open the trigger passes without a call.
  TestPanel* a = Panel("A");
  manager->ShowPanel(a, false, {}, SingleMode::SingleTop);
  manager->TryTriggerIdle();
  // Well past the 0.4 s wait, so the unchanged count means the call was skipped, not merely late.
  StepFor(1.0);
  EXPECT_EQ(calls, 2);
}

TEST_F(UIManagerTest, TitleBarFollowsTheTopPanel) {
  auto* titleGo = engine::GameObject::Create("Title", root);
  titleGo->AddComponent<engine::RectTransform>();
  auto* title = titleGo->AddComponent<engine::Text>();
  auto* backGo = engine::GameObject::Create("Back", root);
  backGo->AddComponent<engine::RectTransform>();
  auto* back = backGo->AddComponent<engine::Image>();
  manager->title = engine::Ref<engine::Text>(title);
  manager->back = engine::Ref<engine::Image>(back);
  TestPanel* a = Panel("A");
  a->titleStr = "提现";
  a->backable = true;
  TestPanel* b = Panel("B");
  manager->ShowPanel(a, false, {}, SingleMode::SingleTop);
  EXPECT_EQ(title->text(), "提现");
  EXPECT_TRUE(backGo->activeSelf());
  // B keeps its default title and back settings, which give an empty title and no back image.
  // Nothing of A's bar may linger while B is on top.
  manager->ShowPanel(b, false, {}, SingleMode::SingleTop);
  EXPECT_EQ(title->text(), "");
  EXPECT_FALSE(backGo->activeSelf());
  EXPECT_FALSE(UIManager::IsBackEnabled());
  manager->Clear();
  EXPECT_TRUE(manager->mPages.empty());
  // Clear empties the stack and hides the title object too, not just its text.
  EXPECT_FALSE(titleGo->activeSelf());

  // The title pair moves just beneath a covering panel and back on top.
  manager->SetTitleSibing(a->transform());
  // The resulting order is back, title, panel. With the panel at index n, the title is at n - 1
  // and the back image at n - 2.
  EXPECT_EQ(titleGo->transform()->GetSiblingIndex() + 1, a->transform()->GetSiblingIndex());
  EXPECT_EQ(backGo->transform()->GetSiblingIndex() + 2, a->transform()->GetSiblingIndex());
  // Moving them below a later sibling works from either side.
  manager->SetTitleSibing(b->transform());
  // Taking the pair out from in front of B moves B to a lower index. The indices must be read
  // after the move, since a remembered one would be off.
  EXPECT_EQ(titleGo->transform()->GetSiblingIndex() + 1, b->transform()->GetSiblingIndex());
  manager->ResetTitleSibing();
  EXPECT_EQ(backGo->transform()->GetSiblingIndex(), root->transform()->childCount() - 1);
}

TEST_F(UIManagerTest, PanelOperationsAreObservableAndMissingPanelsOpenNothing) {
  std::vector<std::string> asked;
  std::vector<RewardConfig> completedData;
  // The event fires with the field name even if no panel is attached to that field, so a request
  // can be observed without any panel existing.
  manager->onPanelRequested.AddListener([&](const std::string& field, const std::any& data) {
    asked.push_back(field);
    // The pointer form of any_cast gives null for another type instead of throwing, so a request
    // carrying different data leaves completedData untouched.
    if (auto* v = std::any_cast<std::vector<RewardConfig>>(&data)) completedData = *v;
  });
  // A missing panel is a routine line, seen with the debug switch on.
  const engine::LogLevel level = engine::Log::level();
  // The log level is global. It is lowered so that the debug line gets through, and restored below
  // so that other tests keep their setting.
  engine::Log::SetLevel(engine::LogLevel::Debug);
  engine::LogCapture log;
  manager->ShowCompleted(RewardConfig(RewardType::Money, 12), RewardConfig(RewardType::Chips, 300));
  manager->ShowGuide(glm::vec3(1, 2, 3));
  engine::Log::SetLevel(level);
  EXPECT_EQ(asked, (std::vector<std::string>{"completedPanel", "guidePanel"}));
  ASSERT_EQ(completedData.size(), 2u);
  // Both rewards travel as one vector in argument order, so index 1 is the Chips reward of 300.
  EXPECT_FLOAT_EQ(completedData[1].rewardAmount, 300);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Debug, "completedPanel"));
  EXPECT_TRUE(manager->mPages.empty());

  // With a panel attached the same operation opens it, without animation.
  TestPanel* completed = Panel("Completed");
  manager->SetPanel("completedPanel", completed);
  manager->ShowCompleted(RewardConfig(RewardType::Money, 1), RewardConfig(RewardType::Chips, 2));
  EXPECT_TRUE(manager->IsTop(completed));
  // No frame has been stepped, so a scale of 1 shows that no pop-in was started.
  EXPECT_EQ(completed->GetComponent<engine::RectTransform>()->transform()->localScale(), glm::vec3(1));
}

TEST_F(UIManagerTest, HideGuideRemovesTheGuideOnlyWhenOnTop) {
  TestPanel* guide = Panel("Guide");
  TestPanel* other = Panel("Other");
  manager->SetPanel("guidePanel", guide);
  manager->ShowGuide();
  manager->ShowPanel(other, false, {}, SingleMode::SingleTop);
  // Other lies on top, so this call changes nothing and both entries stay. Once Back has closed
  // Other, the same call removes the guide.
  manager->HideGuide();
  EXPECT_EQ(manager->mPages.size(), 2u);
  UIManager::Back(false);
  manager->HideGuide();
  EXPECT_TRUE(manager->mPages.empty());
  EXPECT_FALSE(guide->gameObject()->activeSelf());
}

TEST_F(UIManagerTest, LimitPromptShowsItsTextAndOkCloses) {
  engine::GameObject* go = engine::Resources::Instantiate("PromptPanel", root->transform());
  ASSERT_NE(go, nullptr);
  auto* prompt = go->GetComponent<PromptPanel>();
  ASSERT_NE(prompt, nullptr);
  manager->SetPanel("limitPanel", prompt);
  manager->ShowLimit("没有连接网络，请检查网络设置！");
  StepFor(0.4);
  ASSERT_TRUE(prompt->text);
  EXPECT_EQ(prompt->text->text(), "没有连接网络，请检查网络设置！");
  EXPECT_TRUE(manager->IsTop(prompt));
  // Its content holds the text: the layout was rebuilt around the message.
  EXPECT_GT(prompt->content->rect().height, 110);

  // OK is a real button wired on the copy.
  auto* ok = go->transform()->Find("content/OK")->gameObject()->GetComponent<engine::Button>();
  ASSERT_NE(ok, nullptr);
  ok->onClick.Invoke();
  // OK closes with an exit animation, and the object stays active until that has finished.
  StepFor(0.3);
  EXPECT_TRUE(manager->mPages.empty());
  EXPECT_FALSE(go->activeSelf());

  // Data that is not a text empties the message.
  prompt->Show(42, false);
  EXPECT_EQ(prompt->text->text(), "");
}

}  // namespace

namespace {

// Unnamed namespaces in one source file are the same namespace, so the fixture declared above can
// be used here.
TEST_F(UIManagerTest, SceneLayoutAttachesPanelsByField) {
  // The manager's "panels" entry maps a field name to an object name, and SetPanel's field names
  // are the same keys. The paths in PromptPanel are relative to the panel itself, so
  // "content/Text" is found below Limit.
  const char* scene = R"({
    "name": "GameUI",
    "components": [ {"type": "UIManager", "title": "Title", "back": "Back",
                     "panels": {"limitPanel": "Limit"}} ],
    "children": [
      { "name": "Limit", "active": false,
        "components": [ {"type": "PromptPanel", "content": "content", "text": "content/Text", "title": "提示"} ],
        "children": [ { "name": "content", "children": [ { "name": "Text", "components": [ {"type": "Text"} ] } ] } ] },
      { "name": "Title", "components": [ {"type": "Text"} ] },
      { "name": "Back", "components": [ {"type": "Image"} ] }
    ] })";
  engine::GameObject* ui = engine::UILayout::BuildFromText(scene, root->transform(), "scene");
  ASSERT_NE(ui, nullptr);
  UIManager* sceneManager = ui->GetComponent<UIManager>();
  ASSERT_EQ(UIManager::Instance(), sceneManager);  // the newest manager is the instance
  Step();
  sceneManager->ShowLimit("体力不足");
  auto* limit = sceneManager->GetPanel("limitPanel");
  ASSERT_NE(limit, nullptr);
  EXPECT_TRUE(sceneManager->IsTop(limit));
  StepFor(0.4);  // the title refreshes once the pop-in has finished
  EXPECT_EQ(sceneManager->title->text(), "提示");
  // GetPanel returns the UIBase type and static_cast checks nothing at run time. The cast holds
  // because the layout puts a PromptPanel on Limit.
  EXPECT_EQ(static_cast<PromptPanel*>(limit)->text->text(), "体力不足");
}

}  // namespace

namespace {

TEST_F(UIManagerTest, ManagerBringsTheStandardLimitPromptWhenTheSceneHasNone) {
  // Nothing in this test attaches a limit panel, yet the field is already filled. The prompt waits
  // inactive until ShowLimit opens it.
  UIBase* limit = manager->GetPanel("limitPanel");
  ASSERT_NE(limit, nullptr);
  EXPECT_FALSE(limit->gameObject()->activeSelf());
  manager->ShowLimit("没有连接网络，请检查网络设置！");
  EXPECT_TRUE(manager->IsTop(limit));
  EXPECT_EQ(static_cast<PromptPanel*>(limit)->text->text(), "没有连接网络，请检查网络设置！");
}

}  // namespace
