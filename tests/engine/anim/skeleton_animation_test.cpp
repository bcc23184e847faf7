/*
 * Checks the component that runs an AnimationPlayer inside the engine: which clock drives it, what
 * a copy takes along, and what happens once its object is destroyed. Each test creates the Engine
 * first, then an object with the component, adds clips through player(), and lets StepFor move
 * time in place of direct Advance calls. The time scale is set through static calls on Time, not
 * on the component.
 */
#include "engine/anim/skeleton_animation.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/time.h"

namespace engine {
namespace {

// The label becomes part of the test's name, so it must stay unique and hold only characters
// GoogleTest accepts there.
struct ClockCase {
  const char* label;
  bool unscaled;
  bool completesWhilePaused;
};

class SkeletonAnimationClock : public ::testing::TestWithParam<ClockCase> {};

// With the game paused (time scale 0), only an armature on unscaled time plays out.
TEST_P(SkeletonAnimationClock, ChoiceOfClockDecidesWhetherAPauseHoldsIt) {
  Engine engine;
  GameObject* go = GameObject::Create("coin");
  auto* anim = go->AddComponent<SkeletonAnimation>();
  anim->player().AddClip("shine", 0.5f);
  anim->SetUseUnscaledTime(GetParam().unscaled);
  int completes = 0;
  anim->AddEventListener("complete", [&](const AnimationEvent&) { ++completes; });

  Time::SetTimeScale(0.0f);
  anim->Play("shine", 1);
  // One second is twice the clip's 0.5 s, so an armature on unscaled time finishes here, while a
  // scaled one receives no time at all.
  engine.StepFor(1.0);
  EXPECT_EQ(completes, GetParam().completesWhilePaused ? 1 : 0);

  // With the scale back at 1 the scaled armature finishes its held play. The unscaled one has
  // already used its single pass, so both cases end at one complete.
  Time::SetTimeScale(1.0f);
  engine.StepFor(1.0);
  EXPECT_EQ(completes, 1);
}

INSTANTIATE_TEST_SUITE_P(Clocks, SkeletonAnimationClock,
                         ::testing::Values(ClockCase{"scaled", false, false},
                                           ClockCase{"unscaled", true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SkeletonAnimationCopy, CopyTakesClipsButNotListenersOrPlayState) {
  Engine engine;
  GameObject* go = GameObject::Create("entry");
  auto* anim = go->AddComponent<SkeletonAnimation>();
  anim->player().AddClip("normal", 0.2f);
  anim->player().SetDefaultAnimation("normal");
  anim->SetUseUnscaledTime(true);
  int originalCompletes = 0;
  anim->AddEventListener("complete", [&](const AnimationEvent&) { ++originalCompletes; });
  // The original is already playing when it is copied, which makes the copy's isPlaying check
  // below meaningful.
  anim->Play("normal", 1);

  GameObject* copy = Instantiate(go);
  auto* copied = copy->GetComponent<SkeletonAnimation>();
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->useUnscaledTime());
  EXPECT_EQ(copied->defaultAnimation(), "normal");
  EXPECT_FALSE(copied->isPlaying());
  EXPECT_FALSE(copied->player().HasEventListener("complete"));

  copied->Play("normal", 1);
  // Both 0.2 s plays end within this half second. Had the copy kept the listener, the count would
  // be 2.
  engine.StepFor(0.5);
  EXPECT_EQ(originalCompletes, 1) << "only the original's own play reaches its listener";
}

TEST(SkeletonAnimationLife, DestroyedArmatureCallsNoListener) {
  Engine engine;
  GameObject* go = GameObject::Create("fx");
  auto* anim = go->AddComponent<SkeletonAnimation>();
  anim->player().AddClip("burst", 0.1f);
  int calls = 0;
  anim->AddEventListener("complete", [&](const AnimationEvent&) { ++calls; });
  anim->Play("burst", 1);
  // Destroyed after Play but before any step, so the 0.1 s clip is still pending when the engine
  // runs past its end.
  Destroy(go);
  engine.StepFor(0.5);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace engine
