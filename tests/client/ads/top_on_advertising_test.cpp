// The ad service on the scripted SDK: what a closed video, an early close, a failed load, an
// interstitial and a native ad each lead to, and that SDK callbacks act only on the main thread.
#include "tests/client/ads/ads_fixture.h"

#include "client/ui/messenger.h"
#include "client/net/wire/digest.h"

namespace adstest {
namespace {

class TopOnAdvertisingTest : public AdsFixture {};

TEST_F(TopOnAdvertisingTest, AVideoClosedWithItsRewardReportsAndPostsSourceIdAndRevenue) {
  LoadVideo();
  TestAdPanel* panel = OpenPanel();
  ASSERT_TRUE(panel->ShowRewardedVideo("14"));
  StepFor(3.2);
  ASSERT_EQ(panel->videos.size(), 1u);
  const auto& [source, id, worth] = panel->videos[0];
  EXPECT_EQ(source, "topon_bytedance");
  EXPECT_EQ(id, "945");
  EXPECT_GE(worth, 0.01);
  EXPECT_LE(worth, 0.02);
  EXPECT_FALSE(panel->videoShowing);

  ASSERT_TRUE(WaitSent("api/ad_worth", 1));
  EXPECT_EQ(Sent("api/ad_worth", "type"), std::vector<std::string>{"14"});
  EXPECT_EQ(Sent("api/ad_worth", "ad_source"), std::vector<std::string>{"topon_bytedance"});
  EXPECT_EQ(Sent("api/ad_worth", "extra_id"), std::vector<std::string>{ads->GetVideoExtra()});
  ASSERT_TRUE(WaitSent("api/ad_show", 1));
  const std::string shown = wire::Digest::Base64Decode(Sent("api/ad_show", "content")[0]).value_or("");
  EXPECT_NE(shown.find("\"network_firm_id\":15"), std::string::npos) << shown;
  // The next video was asked for when this one started, so one is ready again.
  EXPECT_EQ(sdk().loadCount(kVideoUnit), 2);
  EXPECT_TRUE(ads->IsRewardedVideoReady());
}

TEST_F(TopOnAdvertisingTest, AVideoLeftEarlyToastsAndPaysNothing) {
  engine::AdScript script = Script();
  script.earlyCloses = 1;
  sdk().SetScript(script);
  LoadVideo();
  TestAdPanel* panel = OpenPanel();
  ASSERT_TRUE(panel->ShowRewardedVideo("14"));
  StepFor(1.2);
  EXPECT_EQ(ToastText(), "广告未完成");
  StepFor(3.0);
  EXPECT_TRUE(panel->videos.empty());
  EXPECT_TRUE(panel->videoShowing) << "stays set until this panel's next successful video";
  EXPECT_TRUE(server.RequestsTo("api/ad_worth").empty());
}

TEST_F(TopOnAdvertisingTest, AFailedLoadIsTriedAgainAfterEightSecondsOfRealTime) {
  engine::AdScript script = Script();
  script.failLoads = 2;
  sdk().SetScript(script);
  engine::Time::SetTimeScale(0);  // a panel is open: the retry runs on real time all the same
  ads->LoadRewardedVideo(kVideoUnit);
  StepFor(0.6);
  EXPECT_EQ(sdk().loadCount(kVideoUnit), 1);
  StepFor(7.8);  // 8.4 s: not yet
  EXPECT_EQ(sdk().loadCount(kVideoUnit), 1);
  StepFor(0.2);
  EXPECT_EQ(sdk().loadCount(kVideoUnit), 2);
  StepFor(8.6);  // the second failure is retried too, and the third load fills
  EXPECT_EQ(sdk().loadCount(kVideoUnit), 3);
  StepFor(0.6);
  EXPECT_TRUE(ads->IsRewardedVideoReady());
}

TEST_F(TopOnAdvertisingTest, AnInterstitialAskedForWhileOneShowsIsIgnored) {
  ads->LoadInterstitial(kInterUnit, false);
  ads->LoadInterstitial(kFullUnit, true);
  StepFor(0.6);
  TestAdPanel* panel = OpenPanel();
  ASSERT_TRUE(panel->ShowInterstitial("1002", false));
  StepFor(0.1);
  EXPECT_TRUE(ads->interShowing);
  ads->ShowInterstitial("101", true);
  StepFor(2.2);
  EXPECT_EQ(sdk().showCount(kFullUnit), 0);
  EXPECT_FALSE(ads->interShowing);
  ASSERT_EQ(panel->inters.size(), 1u);
  EXPECT_EQ(std::get<0>(panel->inters[0]), "topon_bytedance");
  ASSERT_TRUE(WaitSent("api/ad/custom", 1));
  EXPECT_EQ(Sent("api/ad/custom", "type"), std::vector<std::string>{"1002"});
  // Reloaded when it showed; the full-screen kind was ready, so no second reload.
  EXPECT_EQ(sdk().loadCount(kInterUnit), 2);
}

TEST_F(TopOnAdvertisingTest, EverySdkCallbackActsOnlyOnceTheMainThreadRunsIt) {
  engine::AdScript script = Script();
  script.clickRate = 1.0;
  sdk().SetScript(script);
  LoadVideo();
  TestAdPanel* panel = OpenPanel();
  const std::string extraBefore = ads->GetVideoExtra();
  ASSERT_TRUE(panel->ShowRewardedVideo("14"));
  // The SDK thread runs every callback of the whole video while no frame runs.
  sdk().AdvanceTo(engine::Time::realtimeSinceStartupAsDouble() + 5.0, true);
  EXPECT_GT(engine::MainThread::pendingCount(), 0u);
  EXPECT_EQ(ads->GetClickTimes(), 0);
  EXPECT_EQ(ads->GetVideoExtra(), extraBefore);
  EXPECT_EQ(sdk().loadCount(kVideoUnit), 1) << "the next load is asked for from the main thread";
  EXPECT_TRUE(panel->videos.empty());
  EXPECT_TRUE(server.RequestsTo("api/ad_click").empty());
  engine.Step(0.0f);  // the posted work runs
  EXPECT_EQ(ads->GetClickTimes(), 1);
  EXPECT_NE(ads->GetVideoExtra(), extraBefore);
  EXPECT_EQ(sdk().loadCount(kVideoUnit), 2);
  engine.Step(0.0f);  // the bus event posted by that work
  EXPECT_EQ(panel->videos.size(), 1u);
}

TEST_F(TopOnAdvertisingTest, TwoVideosInARowCarryDifferentExtraIds) {
  LoadVideo();
  TestAdPanel* panel = OpenPanel();
  std::vector<std::string> extras;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(panel->ShowRewardedVideo("14"));
    StepFor(3.7);
    extras.push_back(ads->GetVideoExtra());
  }
  EXPECT_EQ(panel->videos.size(), 2u);
  EXPECT_FALSE(extras[0].empty());
  EXPECT_NE(extras[0], extras[1]);
}

TEST_F(TopOnAdvertisingTest, TheNativeAdSitsBelowThePanelByTheScreenShape) {
  EXPECT_FALSE(ads->ShowNative("2001", nullptr)) << "nothing loaded yet";
  ads->LoadNative("b-native");
  StepFor(0.6);
  struct Case {
    int w, h, offset;
  };
  for (const Case& c : {Case{1080, 2340, 5555}, Case{1200, 1600, 7000}}) {
    engine::Screen::SetResolution(c.w, c.h);
    EXPECT_TRUE(ads->ShowNative("2001", nullptr));
    EXPECT_EQ(sdk().expressNativeOffset(), c.offset) << c.w << "x" << c.h;
  }
}

TEST_F(TopOnAdvertisingTest, NetworkFirmsAreNamedAndAnUnknownOneIsNone) {
  const std::pair<int, const char*> table[] = {{6, "topon_mintegral"}, {8, "topon_gdt"},    {15, "topon_bytedance"},
                                               {22, "topon_baidu"},    {28, "topon_kuaishou"}, {29, "topon_sigmob"},
                                               {0, "topon_NONE"},      {35, "topon_NONE"}};
  for (const auto& [code, name] : table) EXPECT_EQ(AdvertisingManager::GetAdSource(code), name) << code;
}

}  // namespace
}  // namespace adstest
