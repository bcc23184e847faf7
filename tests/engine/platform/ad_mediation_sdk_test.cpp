// The ad-mediation SDK simulator: scripted loads, fills and viewers, callbacks on its own
// thread, timed on the engine's (virtual) real time.
#include "engine/platform/ad_mediation_sdk.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/main_thread.h"
#include "engine/input/input_injector.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

using engine::AdCallbackInfo;
using engine::AdError;
using engine::AdMediationSdk;
using engine::AdScript;

// Records every callback with the thread it arrived on.
class Recorder : public engine::AdRewardVideoListener, public engine::AdInterstitialListener {
 public:
  // Each callback becomes a short string, so a test can compare the whole sequence, order
  // included, with one list.
  void onRewardedVideoAdLoaded(const std::string& p) override { Add("loaded " + p); }
  void onRewardedVideoAdFailed(const std::string& p, const AdError&) override { Add("failed " + p); }
  void onRewardedVideoAdPlayStart(const AdCallbackInfo& i) override {
    Add("start");
    // Taken only after Add has returned: Add locks the same mutex, which can't be locked twice by
    // one thread.
    std::lock_guard lock(mutex_);
    lastInfo = i;
  }
  void onRewardedVideoAdPlayFailed(const AdError&, const AdCallbackInfo&) override { Add("play failed"); }
  void onReward(const AdCallbackInfo&) override { Add("reward"); }
  void onRewardedVideoAdPlayEnd(const AdCallbackInfo&) override { Add("end"); }
  void onRewardedVideoAdClosed(const AdCallbackInfo&, bool isReward) override {
    Add(isReward ? "closed rewarded" : "closed unrewarded");
  }
  void onInterstitialAdLoaded(const std::string& p) override { Add("inter loaded " + p); }
  void onInterstitialAdShow(const AdCallbackInfo&) override { Add("inter show"); }
  void onInterstitialAdClose(const AdCallbackInfo&) override { Add("inter close"); }
  void onInterstitialAdFailedToShow(const AdCallbackInfo&) override { Add("inter show failed"); }

  // Returns a copy made under the lock, so the caller can read it while further callbacks arrive.
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex_);
    return events;
  }
  bool AllOffMainThread() {
    std::lock_guard lock(mutex_);
    for (auto id : threads) {
      if (id == mainThread) return false;
    }
    // False when nothing has been recorded, so a test can't pass because no callback came at all.
    return !threads.empty();
  }

  // The thread that builds the recorder, which here is the one running the test.
  std::thread::id mainThread = std::this_thread::get_id();
  AdCallbackInfo lastInfo;

 private:
  // Called from the SDK's thread while the test thread may be reading, hence the lock around both
  // lists.
  void Add(std::string e) {
    std::lock_guard lock(mutex_);
    events.push_back(std::move(e));
    threads.push_back(std::this_thread::get_id());
  }
  std::mutex mutex_;
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;
};

class AdSdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk().SetRewardedVideoListener(&recorder);
    sdk().SetInterstitialListener(&recorder);
  }
  // The recorder is declared after the engine and so is destroyed before it. Taking the listeners
  // off first keeps the SDK's thread from calling an object that is gone.
  void TearDown() override {
    sdk().SetRewardedVideoListener(nullptr);
    sdk().SetInterstitialListener(nullptr);
  }
  AdMediationSdk& sdk() { return engine.GetSubsystem<AdMediationSdk>(); }
  // The common script: loads answer after 2 s, videos last 15 s, and a single firm leaves no
  // choice of who serves the ad. Tests alter a copy.
  AdScript Script() {
    AdScript s;
    s.seed = 5;
    s.loadLatency = 2.0;
    s.videoSeconds = 15.0;
    s.closeAfter = 4.0;
    s.firms = {{15, "945", 1, 0.01, 0.02}};
    return s;
  }
  void LoadVideo() {
    sdk().LoadRewardedVideo("v1", {{"UserExtraData", "xid"}});
    // Just past the 2 s latency, so the video is ready when this returns.
    engine.StepFor(2.1);
  }

  // On the virtual clock time moves only as the test steps it, so a 15 s video needs no 15 s of
  // waiting.
  engine::Engine engine{engine::ClockKind::Virtual};
  Recorder recorder;
};

TEST_F(AdSdkTest, ALoadAnswersAfterItsLatencyOnTheSdkThread) {
  sdk().SetScript(Script());
  sdk().LoadRewardedVideo("v1", {});
  engine.StepFor(1.9);
  EXPECT_FALSE(sdk().IsRewardedVideoReady("v1"));
  EXPECT_TRUE(recorder.Events().empty());
  engine.StepFor(0.2);
  EXPECT_TRUE(sdk().IsRewardedVideoReady("v1"));
  // Read right after stepping, without a wait: the callbacks must have arrived on their own thread
  // by the time StepFor returns.
  EXPECT_EQ(recorder.Events(), std::vector<std::string>{"loaded v1"});
  EXPECT_TRUE(recorder.AllOffMainThread());
}

TEST_F(AdSdkTest, FillRateAndScriptedFailuresDecideTheLoads) {
  struct Case {
    double fillRate;
    int failLoads;
    std::vector<std::string> events;  // after two loads, one after the other
  };
  // Fill rates of 0 and 1 leave nothing to chance. In the last row the scripted failure uses up
  // the first load, and the second is filled as usual.
  const Case cases[] = {
      {1.0, 0, {"loaded v1", "loaded v1"}},
      {0.0, 0, {"failed v1", "failed v1"}},
      {1.0, 1, {"failed v1", "loaded v1"}},
  };
  for (const Case& c : cases) {
    // A new engine for each row, so failures and draws left over from the row before can't count
    // here.
    engine::Engine fresh{engine::ClockKind::Virtual};
    Recorder rec;
    auto& s = fresh.GetSubsystem<AdMediationSdk>();
    s.SetRewardedVideoListener(&rec);
    AdScript script = Script();
    script.fillRate = c.fillRate;
    script.failLoads = c.failLoads;
    s.SetScript(script);
    s.LoadRewardedVideo("v1", {});
    fresh.StepFor(2.1);
    s.LoadRewardedVideo("v1", {});
    fresh.StepFor(2.1);
    EXPECT_EQ(rec.Events(), c.events) << "fill " << c.fillRate << " fail " << c.failLoads;
    // The local recorder is destroyed before its engine at the end of the row, and TearDown only
    // covers the fixture's own.
    s.SetRewardedVideoListener(nullptr);
  }
}

TEST_F(AdSdkTest, AWatchedVideoRewardsAfterItsLengthOfVirtualTime) {
  sdk().SetScript(Script());
  LoadVideo();
  sdk().ShowRewardedVideo("v1");
  // Stops 0.1 s before the end of the video; the next 0.2 s carry it over.
  engine.StepFor(14.9);
  EXPECT_EQ(sdk().showingKind(), "video");
  EXPECT_NEAR(sdk().showingSecondsLeft(), 0.1, 0.05);
  engine.StepFor(0.2);
  // The reward comes before the end and the close, and the close repeats that it was earned.
  // Comparing the full list also rules out a second reward.
  EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"loaded v1", "start", "reward", "end", "closed rewarded"}));
  EXPECT_TRUE(sdk().showingKind().empty());
  EXPECT_FALSE(sdk().IsRewardedVideoReady("v1")) << "a shown video is used up";
  // The callback record names the firm and carries the load's custom data.
  EXPECT_EQ(recorder.lastInfo.network_firm_id, 15);
  EXPECT_EQ(recorder.lastInfo.adsource_id, "945");
  // The revenue lies somewhere in the firm's range, so only its limits are checked.
  EXPECT_GE(recorder.lastInfo.publisher_revenue, 0.01);
  EXPECT_LE(recorder.lastInfo.publisher_revenue, 0.02);
  EXPECT_EQ(recorder.lastInfo.reward_custom_data, "xid");
  EXPECT_NE(recorder.lastInfo.callbackJson().find("\"adsource_id\":\"945\""), std::string::npos);
}

TEST_F(AdSdkTest, AViewerWhoLeavesEarlyGetsNoReward) {
  // Scripted early leaver, and a viewer pressing close before the end.
  for (bool scripted : {true, false}) {
    engine::Engine fresh{engine::ClockKind::Virtual};
    Recorder rec;
    auto& s = fresh.GetSubsystem<AdMediationSdk>();
    s.SetRewardedVideoListener(&rec);
    AdScript script = Script();
    // One early close comes from the script; in the other run the script would let the video play
    // to its end and the test closes it.
    script.earlyCloses = scripted ? 1 : 0;
    s.SetScript(script);
    s.LoadRewardedVideo("v1", {});
    fresh.StepFor(2.1);
    s.ShowRewardedVideo("v1");
    if (!scripted) {
      fresh.StepFor(1.0);
      s.CloseShowing();
    }
    // Runs past the full 15 s, so a reward that still came after the close would show in the list.
    fresh.StepFor(20.0);
    EXPECT_EQ(rec.Events(), (std::vector<std::string>{"loaded v1", "start", "closed unrewarded"})) << scripted;
    s.SetRewardedVideoListener(nullptr);
  }
}

TEST_F(AdSdkTest, ShowingWithoutAReadyAdOrOverAnotherFails) {
  AdScript script = Script();
  // Keeps a finished video on screen until it is closed, which the end of this test needs.
  script.autoClose = false;
  sdk().SetScript(script);
  // Nothing has been loaded yet, so this must be answered with a failure.
  sdk().ShowRewardedVideo("v1");
  engine.Step();
  EXPECT_EQ(recorder.Events().back(), "play failed");
  // The interstitial answers during the 2.1 s that LoadVideo steps, so it is ready below and can
  // only fail because the video is already showing.
  sdk().LoadInterstitial("i1", {});
  LoadVideo();
  sdk().ShowRewardedVideo("v1");
  sdk().ShowInterstitial("i1");
  engine.StepFor(16.0);
  const auto events = recorder.Events();
  // Searches the list instead of comparing it, since the order of the two loads' answers is not
  // the point here.
  EXPECT_NE(std::find(events.begin(), events.end(), "inter show failed"), events.end());
  EXPECT_EQ(std::count(events.begin(), events.end(), "closed rewarded"), 0) << "waits for the close button";
  // The video has run its 15 s by now, so closing it by hand still counts as rewarded.
  sdk().CloseShowing();
  engine.Step();
  EXPECT_EQ(recorder.Events().back(), "closed rewarded");
}

TEST(AdScriptTest, ReadsJsonAndRefusesNonsense) {
  const AdScript s = AdScript::FromJson(
      R"({"seed": 9, "load_latency": 0.5, "fill_rate": 0.25, "early_closes": 2, "auto_close": false,
          "firms": [{"firm": 8, "adsource_id": "g1", "weight": 2, "revenue": [0.1, 0.2]}]})");
  EXPECT_EQ(s.seed, 9u);
  EXPECT_DOUBLE_EQ(s.loadLatency, 0.5);
  EXPECT_DOUBLE_EQ(s.fillRate, 0.25);
  EXPECT_EQ(s.earlyCloses, 2);
  EXPECT_FALSE(s.autoClose);
  ASSERT_EQ(s.firms.size(), 1u);
  EXPECT_EQ(s.firms[0].firm, 8);
  // The second number of the revenue pair is the upper end of the range.
  EXPECT_DOUBLE_EQ(s.firms[0].revenueMax, 0.2);
  // In order: not an object, cut short, a rate above 1, a negative time, a number for a boolean, a
  // firm entry without its number, and a range whose low end is above its high end.
  for (const char* bad : {"[]", "{", R"({"fill_rate": 1.5})", R"({"load_latency": -1})", R"({"auto_close": 1})",
                          R"({"firms": [{"adsource_id": "x"}]})", R"({"firms": [{"firm": 1, "revenue": [0.3, 0.1]}]})"}) {
    EXPECT_THROW(AdScript::FromJson(bad), std::invalid_argument) << bad;
  }
}

}  // namespace

namespace {

TEST_F(AdSdkTest, TheViewerCountsDownAndItsCloseButtonForfeitsAnUnfinishedVideo) {
  sdk().SetScript(Script());
  LoadVideo();
  // The overlay exists only while an ad is showing; the last check expects it gone again.
  EXPECT_EQ(sdk().viewer().overlay(), nullptr);
  sdk().ShowRewardedVideo("v1");
  engine.StepFor(5.0);
  ASSERT_NE(sdk().viewer().overlay(), nullptr);
  // Five of the 15 seconds have gone, which leaves the 10 in the text.
  EXPECT_EQ(sdk().viewer().countdown()->text(), "视频广告  10 秒");
  auto* rect = sdk().viewer().closeButton()->GetComponent<engine::RectTransform>();
  // The press goes through the input system at the button's centre, so this covers the real button
  // and not just the CloseShowing call.
  const glm::vec2 spot = rect->worldRect().center();
  engine::InputInjector::Press(spot);
  // A frame between press and release lets the UI see the two as separate events.
  engine.Step();
  engine::InputInjector::Release(spot);
  engine.StepFor(0.1);
  // About 5 s in, well short of the end, so the close gives no reward.
  EXPECT_EQ(recorder.Events().back(), "closed unrewarded");
  EXPECT_EQ(sdk().viewer().overlay(), nullptr);
}

}  // namespace
