// ArmatureController: the default clip replays with its pause, on real time.
#include "client/game/armature_controller.h"

#include <gtest/gtest.h>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace {

struct RepeatCase {
  const char* label;
  float interval;
  bool paused;  // the game's time scale is 0 throughout
  bool unscaled;
  // Pause and clip length add up: 10 / (0.5 + 2.0) gives 4 starts, and 10 / 0.5 gives 20 without a
  // pause. A clip on scaled time in a paused game starts once and does not reach its end.
  int expectedStarts;  // in 10 s
};

class ArmatureRepeat : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(ArmatureRepeat, DefaultClipReplaysAfterItsInterval) {
  const RepeatCase& c = GetParam();
  engine::Engine engine;
  engine::GameObject* go = engine::GameObject::Create("coin");
  auto* anim = go->AddComponent<engine::SkeletonAnimation>();
  anim->player().AddClip("glint", 0.5f);
  anim->player().SetDefaultAnimation("glint");
  int starts = 0;
  // Attached before the controller is added, so the first start is counted too.
  anim->AddEventListener("start", [&](const engine::AnimationEvent&) { ++starts; });
  auto* controller = go->AddComponent<ArmatureController>();
  controller->useUnscaleDeltaTime = c.unscaled;
  // The entry for another clip comes first with a different pause, so taking the first entry
  // instead of matching by name would give wrong counts.
  controller->intervals = {{"other", 9.0f}, {"glint", c.interval}};
  if (c.paused) engine::Time::SetTimeScale(0.0f);
  engine.StepFor(10.0);
  // The time scale is global, and leaving it at 0 would freeze the tests that follow.
  engine::Time::SetTimeScale(1.0f);
  // Frame rounding may add or drop one play at the window's edge.
  EXPECT_NEAR(starts, c.expectedStarts, 1) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, ArmatureRepeat,
    ::testing::Values(RepeatCase{"back_to_back", 0.0f, false, false, 20},
                      RepeatCase{"two_second_pause", 2.0f, false, false, 4},
                      RepeatCase{"paused_game_scaled_clip", 2.0f, true, false, 1},
                      RepeatCase{"paused_game_unscaled_clip", 2.0f, true, true, 4}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ArmatureControl, StopHaltsAndStartPlaysFromTheTop) {
  engine::Engine engine;
  engine::GameObject* go = engine::GameObject::Create("entry");
  auto* anim = go->AddComponent<engine::SkeletonAnimation>();
  anim->player().AddClip("wave", 1.0f);
  anim->player().SetDefaultAnimation("wave");
  auto* controller = go->AddComponent<ArmatureController>();
  // Moves 0.3 s into the 1 s clip, so that the final check at 0 tells a restart from a resume.
  engine.StepFor(0.3);
  ASSERT_TRUE(anim->isPlaying());
  controller->StopArmature();
  // Three seconds is well past the clip's length, long enough for an unwanted replay to show.
  engine.StepFor(3.0);
  EXPECT_FALSE(anim->isPlaying()) << "a stopped clip does not come back by itself";
  controller->StartArmature();
  EXPECT_TRUE(anim->isPlaying());
  // No frame has run since StartArmature, so the clip must stand exactly at its beginning.
  EXPECT_NEAR(anim->player().currentTime(), 0.0f, 1e-6f);
}

}  // namespace
