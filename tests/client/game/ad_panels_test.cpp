// The panels a video pays through, in the game scene after a real start-up against the
// reference server: the auto-cut panel (free switches, then videos), the life-refill panel and
// the HUD's quick refill.
#include <gtest/gtest.h>

#include <unistd.h>

#include <any>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "client/ads/top_on_advertising.h"
#include "client/app/lunaveo_app.h"
#include "client/app/splash_scene.h"
#include "client/game/auto_cut.h"
#include "client/game/flyer_slash_item.h"
#include "client/game/game_controller.h"
#include "client/game/life_ad.h"
#include "client/game/lobby_life_ad.h"
#include "client/game/tap_to_play.h"
#include "client/net/api_manager.h"
#include "client/net/networking.h"
#include "client/net/wire/deployment_settings.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/rewards/red_packet_reward.h"
#include "client/ui/messenger.h"
#include "client/ui/toast.h"
#include "client/game/topbar.h"
#include "client/ui/ui_manager.h"
#include "client/util/time_utils.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/http/http_client.h"
#include "engine/platform/ad_mediation_sdk.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "server/embedded_server.h"
#include "server/rules/rules_config.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

// Hears "autocut_changed" after the items that were listening before it, and notes whether
// the watched one had switched itself on by then.
class AutoCutProbe : public engine::Behaviour<AutoCutProbe> {
 public:
  // The reference turns empty when the flyer is destroyed, which is why OnChanged tests it before
  // reading through it.
  engine::Ref<FlyerSlashItem> watched;
  int heard = 0;
  bool watchedOn = false;
  void OnChanged() {
    ++heard;
    // Sampled during the event itself, so it records whether the flyer had already reacted, not
    // whether it did so at some later time.
    watchedOn = watched && watched->autoSlice;
  }
};

class AdPanelsTest : public ServerSceneTest {
 protected:
  // Every player pays for a level, so lives run out as they would for half of the players.
  void AdjustRules(nlohmann::json& rules) override {
    rules["accounts"]["abtests"]["cost_life"] = nlohmann::json::array({"A"});
  }

  // Gives an empty string when no toast is showing, so a comparison with an expected text fails
  // instead of reading old text.
  std::string ToastText() {
    Toast* toast = Toast::Instance();
    return toast && toast->isShowing() && toast->text ? toast->text->text() : std::string();
  }
  // The SDK's count keeps growing, so tests compare it with an earlier reading. The cast requires
  // the TopOn implementation to be the active advertising manager.
  int VideosShown() {
    auto* ads = static_cast<TopOnAdvertising*>(AdvertisingManager::Instance());
    return engine::AdMediationSdk::Instance().showCount(ads->videoUnitId);
  }
};

TEST_F(AdPanelsTest, AutoCutIsTwoFreeSwitchesThenVideos) {
  auto* panel = dynamic_cast<AutoCut*>(ui->GetPanel("autoCutPanel"));
  ASSERT_NE(panel, nullptr);
  // The first level's start hint toasts once, 3 s in; let it pass, or a slow answer could
  // land just before it and its toast replace the one checked here.
  StepFor(3.5);
  int videos = VideosShown();
  // Rounds 1 and 2 use up the free switches and round 3 has to be paid for with a video, so the
  // free count reads 1, 0 and 0 after them.
  for (int i = 1; i <= 3; ++i) {
    ui->ShowAutoCut();
    StepFor(0.5);
    ASSERT_TRUE(panel->showing) << i;
    const bool byVideo = i == 3;
    EXPECT_EQ(panel->icon->activeSelf(), byVideo) << i;
    // The text moves aside only when the video icon is shown next to it.
    EXPECT_FLOAT_EQ(panel->text->anchoredPosition().x, byVideo ? AutoCut::kTextShift : 0.0f) << i;
    // Read before Open, because the new count arrives with the server's answer some frames later
    // and is recognised by its growth.
    const int32_t before = LocalPlayer::GetAutoCutCount();
    panel->Open();
    // No frame has run since Open, so a video must start, or not start, within that call.
    EXPECT_EQ(VideosShown(), videos + (byVideo ? 1 : 0)) << i;
    videos = VideosShown();
    ASSERT_TRUE(StepUntil([&] { return LocalPlayer::GetAutoCutCount() > before; }, 20)) << i;
    EXPECT_EQ(LocalPlayer::GetAutoCutCount(), before + 3) << "a switch is three levels of auto-cut";
    EXPECT_EQ(LocalPlayer::GetNewUserAutoCut(), std::max(0, 2 - i));
    EXPECT_EQ(LocalPlayer::GetAutoAdCount(), byVideo ? 1 : 0);
    EXPECT_TRUE(LocalPlayer::IsAutoCut());
    EXPECT_EQ(ToastText(), AutoCut::kSwitchedOn);
    EXPECT_FALSE(panel->showing);
    EXPECT_FALSE(panel->loading);
    StepFor(2.0);
  }
}

TEST_F(AdPanelsTest, TheAutoCutPanelMakesRoomForTheNativeAdUntilItCloses) {
  auto* panel = dynamic_cast<AutoCut*>(ui->GetPanel("autoCutPanel"));
  ASSERT_NE(panel, nullptr);
  engine::AdMediationSdk& sdk = engine::AdMediationSdk::Instance();
  // The lift below happens only for a native ad, so one has to be ready before the panel opens.
  ASSERT_TRUE(sdk.hasExpressNative());
  ui->ShowAutoCut();
  StepFor(0.5);
  EXPECT_TRUE(sdk.expressNativeShowing());
  EXPECT_FLOAT_EQ(panel->GetAniRectTransform()->anchoredPosition().y, AutoCut::kNativeLift);
  // The ad is closed through the SDK, not through the panel, so the panel has to notice and drop
  // back to 0 while it stays open.
  sdk.CloseExpressNative();  // the player closes the ad
  StepFor(0.1);
  EXPECT_FLOAT_EQ(panel->GetAniRectTransform()->anchoredPosition().y, 0.0f);
  panel->Close();
  StepFor(0.5);
  EXPECT_FALSE(panel->showing);
}

TEST_F(AdPanelsTest, SwitchingAutoCutOnMakesTheItemsOnScreenCutThemselves) {
  TapToPlay::first = false;
  // The prompts are tapped by code to start the level, since flyers have to be in flight for this
  // test.
  for (engine::GameObject* go : engine::GameObject::AllObjects()) {
    if (auto* prompt = go->GetComponent<TapToPlay>(); prompt && go->activeInHierarchy()) prompt->OnTap();
  }
  FlyerSlashItem* flyer = nullptr;
  // Waits for a flyer that is active and still uncut. One that is already cut could not show that
  // it switches itself on.
  ASSERT_TRUE(StepUntil([&] {
    for (engine::GameObject* go : engine::GameObject::AllObjects()) {
      if (auto* f = go->GetComponent<FlyerSlashItem>(); f && go->activeInHierarchy() && !f->sliced) flyer = f;
    }
    return flyer != nullptr;
  }, 60));
  EXPECT_FALSE(flyer->autoSlice);
  auto* probe = engine::GameObject::Create("Probe")->AddComponent<AutoCutProbe>();
  probe->watched = engine::Ref<FlyerSlashItem>(flyer);
  // Registered only now, after the flyer came on screen, so the probe hears the event after it.
  // Registering earlier would make `watchedOn` read false even when the flyer reacts.
  Messenger::Register(LocalPlayer::kAutoCutChanged, probe, &AutoCutProbe::OnChanged);
  Topbar* hud = GameController::GetTopbar();
  ASSERT_NE(hud, nullptr);
  // The baseline for two checks: no cut in the half second before the switch, and at least one
  // after it.
  const int cutsBefore = hud->hitCount;
  StepFor(0.5);
  EXPECT_EQ(hud->hitCount, cutsBefore) << "nothing cuts without a finger";
  ui->ShowAutoCut();
  StepFor(0.5);
  dynamic_cast<AutoCut*>(ui->GetPanel("autoCutPanel"))->Open();
  ASSERT_TRUE(StepUntil([&] { return LocalPlayer::IsAutoCut(); }, 20));
  // One switch must send the event exactly once.
  EXPECT_EQ(probe->heard, 1);
  EXPECT_TRUE(probe->watchedOn) << "the flyer on screen switched itself on";
  Messenger::UnRegister(LocalPlayer::kAutoCutChanged, probe, &AutoCutProbe::OnChanged);
  // The flyers already flying cut themselves once they come within reach.
  EXPECT_TRUE(StepUntil([&] { return hud->hitCount > cutsBefore; }, 10));
}

TEST_F(AdPanelsTest, ALifeVideoStoresTheLifeAndOpensTheRedPacketItPaid) {
  // Takes the data handed over with the red packet panel's request, so the test can compare what
  // the player is shown with what was paid.
  std::any packet;
  ui->onPanelRequested.AddListener([&](const std::string& field, const std::any& data) {
    if (field == "lifeRedPacketRewardPanel") packet = data;
  });
  ui->ShowLifeAd();
  StepFor(0.5);
  auto* panel = dynamic_cast<LifeAd*>(ui->Top());
  ASSERT_NE(panel, nullptr);
  // Lives, chances and chips are read before the video starts, as the server's answer changes all
  // three.
  const int32_t lives = LocalPlayer::GetLife();
  const int32_t chances = LocalPlayer::GetLifeAdLeftTimes();
  const int64_t chips = LocalPlayer::GetChips();
  // Without a chance left OnWatch would stop at a toast, and the wait below would run out.
  ASSERT_GT(chances, 0);
  panel->OnWatch();
  // The packet is requested after the server has answered, so once it is here the new life and
  // chip values can be checked.
  ASSERT_TRUE(StepUntil([&] { return packet.has_value(); }, 20));
  EXPECT_EQ(LocalPlayer::GetLife(), lives + 1);
  EXPECT_EQ(LocalPlayer::GetLifeAdLeftTimes(), chances - 1);
  EXPECT_NE(dynamic_cast<LifeRedPacketPanel*>(ui->Top()), nullptr) << "the life panel closed under its red packet";
  // One page in the stack means that the life panel was removed and not merely covered.
  EXPECT_EQ(ui->mPages.size(), 1u);
  const auto* opened = std::any_cast<LifeRedPacket>(&packet);
  // The pointer form of any_cast gives null for a different type instead of throwing, so a
  // mismatch ends in a plain failure.
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(opened->big);
  EXPECT_EQ(opened->title, "体力红包");
  EXPECT_GT(opened->chips, 0);
  EXPECT_EQ(LocalPlayer::GetChips() - chips, opened->chips) << "the packet shows what the server paid";
}

TEST_F(AdPanelsTest, ALifeRefillWithNoChancesLeftShowsNoVideo) {
  // Works on a copy and installs it through UpdateLifeBean, so the change takes the usual path
  // instead of altering the shared record in place.
  auto life = std::make_shared<LifeBean>(*LocalPlayer::life());
  life->ad_remain = 0;
  LocalPlayer::UpdateLifeBean(life);
  ui->ShowLifeAd();
  StepFor(0.5);
  auto* panel = dynamic_cast<LifeAd*>(ui->Top());
  ASSERT_NE(panel, nullptr);
  const int videos = VideosShown();
  panel->OnWatch();
  // Checked without stepping a frame: the refusal is decided on the client and does not wait for
  // the server.
  EXPECT_EQ(ToastText(), LifeAd::kNoChances);
  EXPECT_EQ(VideosShown(), videos);
  panel->OnClose();
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), nullptr);
}

TEST_F(AdPanelsTest, TheQuickRefillWatchesAtOnceOrHidesInTheSameFrame) {
  auto* quick = dynamic_cast<LobbyLifeAd*>(ui->GetPanel("lobbyLifeAd"));
  ASSERT_NE(quick, nullptr);
  auto* ads = static_cast<TopOnAdvertising*>(AdvertisingManager::Instance());
  // A copy, not a reference, because the field is cleared on the next line and has to be restored
  // for the second half.
  const std::string unit = ads->videoUnitId;
  ads->videoUnitId.clear();  // no video to show
  quick->Show(std::any(), false);
  // No frame runs between Show and this check, so the object must already have hidden itself
  // inside the call.
  EXPECT_FALSE(quick->gameObject()->activeSelf());
  ads->videoUnitId = unit;
  const int32_t lives = LocalPlayer::GetLife();
  quick->Show(std::any(), false);
  EXPECT_TRUE(quick->gameObject()->activeSelf());
  ASSERT_TRUE(StepUntil([&] { return LocalPlayer::GetLife() > lives; }, 20));
  // The life may arrive before the object hides, so it gets a few more frames.
  StepFor(0.1);
  EXPECT_FALSE(quick->gameObject()->activeSelf());
}

}  // namespace
