/*
 * Checks the UI helpers for delayed actions, resizing, delayed destruction and pausing, and the
 * callback wrappers of ObjectExtension. The delayed helpers are run with the time scale at 0, so
 * they have to count unscaled time. Objects that may be destroyed are watched through engine::Ref,
 * which turns false once its target is gone.
 */
#include "client/ui/ui_utils.h"

#include "client_ui_fixture.h"
#include "engine/core/object_ops.h"

namespace {

class UIUtilsTest : public clientuitest::ClientUIFixture {};

TEST_F(UIUtilsTest, DelayActionRunsOnUnscaledTimeWhileTheGameStandsStill) {
  int fired = 0;
  engine::Time::SetTimeScale(0);
  UIUtils::DelayAction([&] { ++fired; }, 1.8f);
  StepFor(1.7);
  // 1.7 s is just short of the 1.8 s delay and 1.9 s just past it. The further 2 s show that the
  // action does not repeat.
  EXPECT_EQ(fired, 0);
  StepFor(0.2);
  EXPECT_EQ(fired, 1);
  StepFor(2);
  EXPECT_EQ(fired, 1);
}

TEST_F(UIUtilsTest, DelayActionPassesItsArguments) {
  std::string got;
  UIUtils::DelayAction(std::function<void(std::string, int)>([&](std::string s, int n) { got = s + std::to_string(n); }),
                       std::string("x"), 3, 0.5f);
  StepFor(0.6);
  EXPECT_EQ(got, "x3");
  // An empty action is simply skipped.
  UIUtils::DelayAction(std::function<void()>(), 0.1f);
  StepFor(0.2);
}

// The size grows from 200 x 100 to 300 x 140, that is by 100 and 40. The lower-left corner moves
// by -pivot times the growth and the upper-right by (1 - pivot) times it. A pivot of 0.5 gives
// -50, -20 and 50, 20.
struct SizeCase {
  const char* name;
  glm::vec2 pivot;
  glm::vec2 expectMinMove;  // how far the lower-left corner moves
  glm::vec2 expectMaxMove;  // how far the upper-right corner moves
};

TEST_F(UIUtilsTest, SetRectTransformSizeKeepsThePivotPoint) {
  const std::vector<SizeCase> cases = {
      {"centre pivot grows both ways", {0.5f, 0.5f}, {-50, -20}, {50, 20}},
      {"lower-left pivot grows right and up", {0, 0}, {0, 0}, {100, 40}},
      {"upper-right pivot grows left and down", {1, 1}, {-100, -40}, {0, 0}},
  };
  for (const auto& c : cases) {
    auto* go = engine::GameObject::Create("R", root);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta({200, 100});
    rt->SetPivot(c.pivot);
    const auto before = rt->worldRect();
    UIUtils::SetRectTransformSize(rt, 300, 140);
    const auto after = rt->worldRect();
    EXPECT_NEAR(after.width, 300, 0.01f) << c.name;
    EXPECT_NEAR(after.height, 140, 0.01f) << c.name;
    EXPECT_NEAR(after.x - before.x, c.expectMinMove.x, 0.01f) << c.name;
    EXPECT_NEAR(after.y - before.y, c.expectMinMove.y, 0.01f) << c.name;
    EXPECT_NEAR(after.xMax() - before.xMax(), c.expectMaxMove.x, 0.01f) << c.name;
    EXPECT_NEAR(after.yMax() - before.yMax(), c.expectMaxMove.y, 0.01f) << c.name;
  }
  // A null transform is accepted and ignored.
  UIUtils::SetRectTransformSize(nullptr, 1, 1);
}

TEST_F(UIUtilsTest, DestroyRealTime) {
  auto* now = engine::GameObject::Create("Now");
  auto* later = engine::GameObject::Create("Later");
  auto* gone = engine::GameObject::Create("Gone");
  // Taken while the objects are alive. The raw pointers must not be used after destruction,
  // whereas the refs can still be asked.
  engine::Ref<engine::GameObject> rNow(now), rLater(later), rGone(gone);
  engine::Time::SetTimeScale(0);
  UIUtils::DestroyRealTime(now, 0);
  UIUtils::DestroyRealTime(later, 1);
  UIUtils::DestroyRealTime(gone, 1);
  UIUtils::DestroyRealTime(nullptr, 1);
  engine::DestroyImmediate(gone);  // already gone when its timer fires
  // A delay of 0 needs no more than one frame, while Later still has its second to run.
  Step();
  EXPECT_FALSE(rNow);
  EXPECT_TRUE(rLater);
  StepFor(1.1);
  EXPECT_FALSE(rLater);
  EXPECT_FALSE(rGone);
}

TEST_F(UIUtilsTest, PauseAndResume) {
  UIUtils::PauseGame();
  EXPECT_EQ(engine::Time::timeScale(), 0);
  UIUtils::ResumeGame();
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST(ObjectExtensionTest, CallbacksRunOnlyWhenPresentAndAlive) {
  // This is a plain TEST without the fixture, so it needs an engine of its own before it can
  // create objects.
  engine::Engine e(engine::ClockKind::Virtual);
  int calls = 0;
  ObjectExtension::IInvoke(nullptr);
  ObjectExtension::Invoke(std::function<void(int)>(), 1);
  ObjectExtension::Invoke(std::function<void(int)>([&](int n) { calls += n; }), 2);
  EXPECT_EQ(calls, 2);

  struct Owner : engine::Behaviour<Owner> {
    int hits = 0;
    void Hit(int n) { hits += n; }
  };
  auto* go = engine::GameObject::Create("Owner");
  auto* owner = go->AddComponent<Owner>();
  auto bound = ObjectExtension::Bind(owner, &Owner::Hit);
  bound(5);
  EXPECT_EQ(owner->hits, 5);
  // From here on owner dangles, so hits can no longer be read. What is tested is that the bound
  // call notices the missing target and returns.
  engine::DestroyImmediate(go);
  bound(5);  // the target is gone: nothing happens (and nothing is touched)
}

}  // namespace
