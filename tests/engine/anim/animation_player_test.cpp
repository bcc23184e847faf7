/*
 * Drives an AnimationPlayer with hand-picked time steps and checks which events come out, in what
 * order and with what state left behind. Play only chooses the clip and the number of passes; time
 * and events move when a test calls Advance. The fixture's listeners append to one log, which the
 * tests compare with the expected sequence. Tests about listener order, removal, zero-length clips
 * or JSON loading build a separate player, so the fixture's listeners play no part in them.
 */
#include "engine/anim/animation_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace engine {
namespace {

// Records every event the player sends, as "type:clip".
class AnimationPlayerTest : public ::testing::Test {
 protected:
  // Runs before each test on a fresh fixture, so clips and log never carry over. These listeners
  // are registered ahead of one a test adds to the same player.
  void SetUp() override {
    player.AddClip("idle", 1.0f);
    player.AddClip("hit", 0.25f);
    for (const char* type : {AnimationPlayer::kStart, AnimationPlayer::kLoopComplete,
                             AnimationPlayer::kComplete}) {
      player.AddEventListener(type, [this](const AnimationEvent& e) {
        log.push_back(e.type + ":" + e.animation);
      });
    }
  }

  AnimationPlayer player;
  std::vector<std::string> log;
};

TEST_F(AnimationPlayerTest, PlayOnceSendsStartThenCompleteAndStops) {
  ASSERT_TRUE(player.Play("idle", 1));
  EXPECT_TRUE(player.isPlaying());
  EXPECT_TRUE(log.empty()) << "Play itself sends nothing";

  player.Advance(0.6f);
  EXPECT_EQ(log, (std::vector<std::string>{"start:idle"}));
  EXPECT_NEAR(player.currentTime(), 0.6f, 1e-5f);

  // 0.6 + 0.5 = 1.1 s passes the 1 s length, so this step ends the single pass.
  player.Advance(0.5f);
  EXPECT_EQ(log, (std::vector<std::string>{"start:idle", "complete:idle"}));
  EXPECT_FALSE(player.isPlaying());
  EXPECT_TRUE(player.isCompleted());
  EXPECT_EQ(player.currentPlayTimes(), 1);

  player.Advance(5.0f);
  EXPECT_EQ(log.size(), 2u) << "a finished clip sends nothing more";
}

TEST_F(AnimationPlayerTest, RepeatedAndLoopingPasses) {
  player.Play("hit", 3);
  player.Advance(0.3f);  // start, one pass ended
  // The step lands on the boundary itself, 0.3 + 0.2 = 0.5 s being two passes of 0.25 s, and the
  // pass counts as ended. The last pass reports complete in place of loopComplete.
  player.Advance(0.2f);  // second pass ends at 0.5
  player.Advance(0.3f);  // third ends at 0.75
  EXPECT_EQ(log, (std::vector<std::string>{"start:hit", "loopComplete:hit", "loopComplete:hit",
                                           "complete:hit"}));

  log.clear();
  player.Play("hit", 0);
  // Each step is exactly one clip length, and 0.25 has no rounding error in binary, so eight steps
  // end eight passes.
  for (int i = 0; i < 8; ++i) player.Advance(0.25f);
  EXPECT_TRUE(player.isPlaying()) << "playTimes 0 never completes";
  EXPECT_EQ(log.front(), "start:hit");
  EXPECT_EQ(std::count(log.begin(), log.end(), "loopComplete:hit"), 8);
  EXPECT_EQ(std::count(log.begin(), log.end(), "complete:hit"), 0);
}

TEST_F(AnimationPlayerTest, OneLongStepFinishesARepeatedClip) {
  player.Play("hit", 3);
  // Ten seconds cover all three 0.25 s passes at once. Passes crossed within one step share a
  // single loopComplete, so listeners cannot count passes by events; currentPlayTimes still
  // reaches 3.
  player.Advance(10.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"start:hit", "loopComplete:hit", "complete:hit"}));
  EXPECT_EQ(player.currentPlayTimes(), 3);
  EXPECT_FALSE(player.isPlaying());
}

TEST_F(AnimationPlayerTest, StopSendsNoCompleteAndUnknownClipChangesNothing) {
  player.Play("idle", 1);
  player.Advance(0.5f);
  player.Stop();
  // This step would carry the clip from 0.5 s past its end, had Stop not halted it. isCompleted
  // tells a finished clip from a stopped one.
  player.Advance(1.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"start:idle"}));
  EXPECT_FALSE(player.isPlaying());
  EXPECT_FALSE(player.isCompleted());

  EXPECT_FALSE(player.Play("missing", 1));
  EXPECT_EQ(player.lastAnimationName(), "idle");
  EXPECT_FALSE(player.isPlaying());
}

TEST_F(AnimationPlayerTest, TimeScaleSlowsTheClockAndZeroFreezesIt) {
  player.SetTimeScale(0.5f);
  player.Play("idle", 1);
  // 1.5 s at half speed is 0.75 s of clip time, short of the 1 s end.
  player.Advance(1.5f);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_NEAR(player.currentTime(), 0.75f, 1e-5f);
  player.SetTimeScale(0.0f);
  player.Advance(100.0f);
  EXPECT_TRUE(player.isPlaying());
  player.SetTimeScale(-2.0f);  // refused
  EXPECT_EQ(player.timeScale(), 0.0f);
}

// The usual pattern of a repeating effect: on "complete", check nothing plays and replay.
TEST_F(AnimationPlayerTest, ListenerMayReplayFromComplete) {
  int replays = 0;
  player.AddEventListener(AnimationPlayer::kComplete, [&](const AnimationEvent&) {
    ASSERT_FALSE(player.isPlaying()) << "the player is stopped before listeners hear of it";
    // Each 0.3 s step outlasts the 0.25 s clip. The first two completes start it again and the
    // third does not, which gives three starts in all and leaves the remaining steps with nothing
    // to play.
    if (++replays < 3) player.Play("hit", 1);
  });
  player.Play("hit", 1);
  for (int i = 0; i < 10; ++i) player.Advance(0.3f);
  EXPECT_EQ(replays, 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "start:hit"), 3);
}

TEST_F(AnimationPlayerTest, ReplayInsideAListenerDropsTheOldPlaysRemainingEvents) {
  // The first "start" listener restarts the clip; listeners behind it must not hear the
  // stale "start" of the replaced play.
  AnimationPlayer p;
  p.AddClip("a", 1.0f);
  std::vector<std::string> seen;
  bool restarted = false;
  p.AddEventListener("start", [&](const AnimationEvent&) {
    seen.push_back("first");
    // Without this flag every start would replay the clip, and the second listener would never be
    // reached.
    if (!restarted) {
      restarted = true;
      p.Play("a", 1);
    }
  });
  p.AddEventListener("start", [&](const AnimationEvent&) { seen.push_back("second"); });
  p.Play("a", 1);
  p.Advance(0.1f);
  p.Advance(0.1f);
  // The first "first" belongs to the replaced play, whose start stops there. The new play's start
  // then reaches both listeners in the order they were added.
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "first", "second"}));
}

TEST_F(AnimationPlayerTest, RemovedListenerIsNotCalled) {
  AnimationPlayer p;
  p.AddClip("a", 0.1f);
  int calls = 0;
  const int32_t id = p.AddEventListener("complete", [&](const AnimationEvent&) { ++calls; });
  EXPECT_TRUE(p.HasEventListener("complete"));
  p.RemoveEventListener(id);
  EXPECT_FALSE(p.HasEventListener("complete"));
  p.Play("a", 1);
  p.Advance(1.0f);
  EXPECT_EQ(calls, 0);
}

TEST(AnimationPlayerData, ZeroLengthClipEndsOnePassPerStep) {
  AnimationPlayer p;
  ASSERT_TRUE(p.AddClip("flash", 0.0f));
  int loops = 0, completes = 0;
  p.AddEventListener("loopComplete", [&](const AnimationEvent&) { ++loops; });
  p.AddEventListener("complete", [&](const AnimationEvent&) { ++completes; });
  // With no length to measure time against, a pass ends once per step however short the step is:
  // two steps give two loopCompletes, and a single-pass play completes on its first step.
  p.Play("flash", 0);
  p.Advance(0.016f);
  p.Advance(0.016f);
  EXPECT_EQ(loops, 2);
  p.Play("flash", 1);
  p.Advance(0.016f);
  EXPECT_EQ(completes, 1);
}

TEST(AnimationPlayerData, LoadsClipsAndDefaultFromJson) {
  AnimationPlayer p;
  ASSERT_TRUE(p.LoadJson(R"({"default":"normal","clips":[{"name":"normal","duration":1.5},
                                                        {"name":"seckill","duration":0.8}]})"));
  EXPECT_EQ(p.defaultAnimation(), "normal");
  EXPECT_FLOAT_EQ(p.GetDuration("normal"), 1.5f);
  EXPECT_FLOAT_EQ(p.GetDuration("seckill"), 0.8f);
  // -1 marks an unknown clip. It cannot be confused with a real length, since zero is allowed but
  // negative durations are refused.
  EXPECT_EQ(p.GetDuration("other"), -1.0f);

  struct Bad {
    const char* text;
  };
  // Each text fails for a different reason: bad syntax, a top level that is no object, clips that
  // are no array, a missing duration, a negative one, and a default that is no string. They go to
  // the player already loaded above, so the checks after the loop can show its clips survived.
  for (const Bad& bad : {Bad{"not json"}, Bad{"[1,2]"}, Bad{R"({"clips":{}})"},
                         Bad{R"({"clips":[{"name":"x"}]})"},
                         Bad{R"({"clips":[{"name":"x","duration":-1}]})"},
                         Bad{R"({"default":3})"}}) {
    EXPECT_FALSE(p.LoadJson(bad.text)) << bad.text;
  }
  EXPECT_EQ(p.clips().size(), 2u) << "a refused document changes nothing";
  EXPECT_EQ(p.defaultAnimation(), "normal");
  EXPECT_FALSE(p.AddClip("", 1.0f));
  EXPECT_FALSE(p.AddClip("neg", -0.5f));
}

}  // namespace
}  // namespace engine
