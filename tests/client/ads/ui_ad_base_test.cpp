// The gate in front of every ad: allowance, judgement, readiness and the slider puzzle, and
// the matching of closed videos to the panel that asked.
#include "tests/client/ads/ads_fixture.h"

#include "client/startup/splash.h"
#include "client/startup/verify_controller.h"
#include "client/startup/verify_slider.h"

#include <algorithm>

namespace adstest {
namespace {

// Adds a log lookup to the shared fixture, so a test can tell a refusal tracked as an ad failure
// from one that only toasts.
class UIAdBaseTest : public AdsFixture {
 protected:
  // Matches on the name alone and ignores when the event was logged, so it cannot say which step
  // of a test caused it.
  bool Tracked(const std::string& name) {
    for (const auto& [when, event] : RangerAppLogSdk::ReadLog()) {
      if (event == name) return true;
    }
    return false;
  }
};

TEST_F(UIAdBaseTest, AVideoIsRefusedWithTheRightWordsWhenItCannotBeShown) {
  struct Case {
    const char* what;
    int chances;
    int judge;
    bool loaded;
    const char* toast;
    bool adFail;
  };
  // Tracked cannot tell the rows apart, so the one row that expects AD_fail stands last.
  const Case cases[] = {
      {"allowance used up", 0, 0, true, UIAdBase::kDailyLimit, false},
      {"judged device", 5, 1, true, UIAdBase::kNotReady, false},
      {"judged device, level 2", 5, 2, true, UIAdBase::kNotReady, false},
      {"no video ready", 5, 0, false, UIAdBase::kNotReady, true},
  };
  for (const Case& c : cases) {
    auto balance = std::make_shared<Balance>(*LocalPlayer::balance());
    balance->video_ad_chance = c.chances;
    // The copied balance needs an Ad2Chips of its own: writing the level through the copied
    // pointer would also change the balance the player still holds.
    balance->ad2chips = std::make_shared<Ad2Chips>();
    balance->ad2chips->ad_judge_level = c.judge;
    LocalPlayer::UpdateBalance(balance);
    if (c.loaded && !ads->IsRewardedVideoReady()) LoadVideo();
    if (!c.loaded) ads->videoUnitId.clear();  // no placement known: never ready
    TestAdPanel* panel = OpenPanel(c.what);
    EXPECT_FALSE(panel->ShowRewardedVideo("14")) << c.what;
    EXPECT_EQ(ToastText(), c.toast) << c.what;
    EXPECT_EQ(Tracked("AD_fail"), c.adFail) << c.what;
    EXPECT_EQ(sdk().showCount(kVideoUnit), 0) << c.what;
    StepFor(2.0);  // the toast goes
  }
}

TEST_F(UIAdBaseTest, OnlyTheOpenPanelThatAskedHearsOfItsVideo) {
  LoadVideo();
  // The panels separate the two conditions for hearing of a video: asker is open and asked, other
  // is open but never asked, and hidden has its flag set but is closed.
  TestAdPanel* asker = OpenPanel("Asker");
  TestAdPanel* other = OpenPanel("Other");
  TestAdPanel* hidden = OpenPanel("Hidden");
  ASSERT_TRUE(asker->ShowRewardedVideo("14"));
  hidden->videoShowing = true;  // asked earlier, then closed: its reward is lost
  hidden->Hide(false);
  StepFor(3.2);
  EXPECT_EQ(asker->videos.size(), 1u);
  EXPECT_TRUE(other->videos.empty());
  EXPECT_TRUE(hidden->videos.empty());
}

TEST_F(UIAdBaseTest, AnUnnamedNetworksVideoIsWorthAtLeastTheFloor) {
  engine::AdScript script = Script();
  // Firm code 35 has no name of its own, so the source comes out as topon_NONE and the worth
  // reported is exactly the floor.
  script.firms = {{35, "x-1", 1, 0.001, 0.001}};
  sdk().SetScript(script);
  LoadVideo();
  TestAdPanel* panel = OpenPanel();
  ASSERT_TRUE(panel->ShowRewardedVideo("14"));
  StepFor(3.2);
  ASSERT_EQ(panel->videos.size(), 1u);
  EXPECT_EQ(std::get<0>(panel->videos[0]), "topon_NONE");
  EXPECT_DOUBLE_EQ(std::get<2>(panel->videos[0]), UIAdBase::kMinUnknownWorth);
}

TEST_F(UIAdBaseTest, TheVerificationTargetStaysOnTheSliderForEverySeed) {
  int beyond = 0;
  for (int64_t seed = 1; seed <= 3000; ++seed) {
    ApiManager::SetVerificationSeed(seed);
    const double w = static_cast<double>(ApiManager::GetVerificationWidth());
    // The target before clamping, divided as doubles to keep the fraction. With a width of 300 and
    // a range of 240 it is 0.8 + 0.3 = 1.1, which VerifyTarget must bring back to at most 1.
    const double raw = static_cast<double>(ApiManager::GetVerificationRangeX()) / w + 0.3;
    beyond += raw > 1.0;
    const auto [x, y] = UIAdBase::VerifyTarget();
    ASSERT_GE(x, 0.0f) << seed;
    ASSERT_LE(x, 1.0f) << seed;
    ASSERT_GE(y, 0.0f) << seed;
    ASSERT_LE(y, 1.0f) << seed;
  }
  // Without such a seed the upper bound above would hold even with no clamping, and the loop would
  // prove nothing about it.
  EXPECT_GT(beyond, 0) << "some seeds put the unclamped target past the slider's end";
}

TEST_F(UIAdBaseTest, WithVerificationAskedTheVideoWaitsForThePuzzle) {
  LoadVideo();
  ApiManager::SetVerificationSeed(12345);
  TestAdPanel* panel = OpenPanel();
  // True here means the request was accepted, not that a video has started: the puzzle comes
  // first.
  ASSERT_TRUE(panel->ShowRewardedVideo("14"));
  Verify::VerifyController* puzzle = Verify::VerifyController::Instance();
  ASSERT_NE(puzzle, nullptr);
  EXPECT_TRUE(puzzle->gameObject()->activeSelf());
  StepFor(0.1);
  EXPECT_EQ(sdk().showCount(kVideoUnit), 0) << "no video before the puzzle is solved";
  // Stands in for the finger: put the slider on the target, then let go. No frame runs before the
  // next check, so the release itself must start the video.
  puzzle->slider->SetValue(puzzle->anchorTargetX);
  puzzle->onDragEnded();
  EXPECT_EQ(sdk().showCount(kVideoUnit), 1);
  StepFor(3.2);
  EXPECT_EQ(panel->videos.size(), 1u);
}

TEST_F(UIAdBaseTest, AVideoGoneByTheTimeThePuzzleIsSolvedIsNotShown) {
  LoadVideo();
  ApiManager::SetVerificationSeed(777);
  TestAdPanel* panel = OpenPanel();
  ASSERT_TRUE(panel->ShowRewardedVideo("14"));
  StepFor(0.1);
  // Readiness held when the panel asked, so the refusal below can only come from a second check
  // made after the puzzle is solved.
  ads->videoUnitId.clear();  // the placement is no longer ready
  Verify::VerifyController* puzzle = Verify::VerifyController::Instance();
  ASSERT_NE(puzzle, nullptr);
  puzzle->slider->SetValue(puzzle->anchorTargetX);
  puzzle->onDragEnded();
  EXPECT_EQ(sdk().showCount(kVideoUnit), 0);
  EXPECT_EQ(ToastText(), UIAdBase::kNotReady);
  EXPECT_FALSE(panel->videoShowing);
}

TEST_F(UIAdBaseTest, APuzzleLeftUnsolvedRestartsTheApp) {
  LoadVideo();
  ApiManager::SetVerificationSeed(99);
  TestAdPanel* panel = OpenPanel();
  const int restarts = Splash::restartCount();
  ASSERT_TRUE(panel->ShowRewardedVideo("14"));
  // The two steps bracket the time limit: no restart after 29.5 seconds, exactly one more by 30.5.
  StepFor(29.5);
  EXPECT_EQ(Splash::restartCount(), restarts);
  StepFor(1.0);
  EXPECT_EQ(Splash::restartCount(), restarts + 1);
  EXPECT_EQ(sdk().showCount(kVideoUnit), 0);
}

}  // namespace
}  // namespace adstest
