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
#include "client/ui/messenger.h"
#include "client/ui/toast.h"
#include "client/ui/topbar.h"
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

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Hears "autocut_changed" after the items that were listening before it, and notes whether
// the watched one had switched itself on by then.
class AutoCutProbe : public engine::Behaviour<AutoCutProbe> {
 public:
  engine::Ref<FlyerSlashItem> watched;
  int heard = 0;
  bool watchedOn = false;
  void OnChanged() {
    ++heard;
    watchedOn = watched && watched->autoSlice;
  }
};

class AdPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lunaveo-ad-panels-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Every player pays for a level, so lives run out as they would for half of the players.
    auto rules = nlohmann::json::parse(server::DevelopmentRulesText());
    rules["accounts"]["abtests"]["cost_life"] = nlohmann::json::array({"A"});
    std::ofstream(dir_ / "rules.json") << rules.dump();
    server::EmbeddedServerOptions options;
    options.dataDir = (dir_ / "server").string();
    options.configFile = (dir_ / "rules.json").string();
    server_ = std::make_unique<server::EmbeddedServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;

    wire::DeploymentSettings settings = wire::DeploymentSettings::Defaults();
    settings.gameServerBaseUrl = server_->gameBaseAddress();
    settings.reportServerBaseUrl = server_->reportBaseAddress();
    settings.dataDir = dir_.string();
    settings.adScript = R"({"seed": 4, "load_latency": 0.5, "video_seconds": 3,
                            "firms": [{"firm": 8, "adsource_id": "g-1", "revenue": [0.02, 0.04]}]})";
    wire::DeploymentSettings::SetCurrent(settings);
    engine_ = std::make_unique<engine::Engine>(engine::ClockKind::Virtual);
    // The device's clock moves with the virtual one, so two claims seconds of play apart are
    // two requests, as they are for a person (in the same second they would be one).
    const auto start = std::chrono::system_clock::now();
    TimeUtils::SetClock([start]() {
      return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                         std::chrono::duration<double>(engine::Time::realtimeSinceStartupAsDouble()));
    });
    LocalPlayer::Clear();
    Player::Release();
    ApiManager::Reset();
    LunaveoApp::Initialise(dir_.string());
    // A guest who played before: the splash logs in automatically with the stored token.
    bool answered = false;
    ApiManager::Login([&](std::shared_ptr<LoginBean>) { answered = true; });
    ASSERT_TRUE(StepUntil([&] { return answered; }, 30));
    engine::SceneManager::LoadScene(SplashScene::kName);
    ASSERT_TRUE(StepUntil([] { return GameController::Instance() != nullptr && UIManager::Instance() != nullptr; }, 60));
    ui = UIManager::Instance();
    ASSERT_TRUE(StepUntil([] { return AdvertisingManager::Instance()->IsRewardedVideoReady(); }, 5));
  }

  void TearDown() override {
    engine::HttpClient::Instance().CancelAll();
    Networking::CancelAllRequest();
    engine_.reset();
    server_.reset();
    TimeUtils::SetClock(nullptr);
    LocalPlayer::Clear();
    Player::Release();
    ApiManager::Reset();
    wire::DeploymentSettings::SetCurrent(wire::DeploymentSettings::Defaults());
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Steps frames until the condition holds; the loopback server gets a moment between frames.
  bool StepUntil(const std::function<bool()>& done, double seconds) {
    const double until = engine::Time::unscaledTimeAsDouble() + seconds;
    while (!done()) {
      if (engine::Time::unscaledTimeAsDouble() > until) return false;
      if (engine::HttpClient::Instance().Pending() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      engine_->Step(kFrame);
    }
    return true;
  }
  void StepFor(double seconds) { engine_->StepFor(seconds, kFrame); }

  std::string ToastText() {
    Toast* toast = Toast::Instance();
    return toast && toast->isShowing() && toast->text ? toast->text->text() : std::string();
  }
  int VideosShown() {
    auto* ads = static_cast<TopOnAdvertising*>(AdvertisingManager::Instance());
    return engine::AdMediationSdk::Instance().showCount(ads->videoUnitId);
  }

  std::filesystem::path dir_;
  std::unique_ptr<server::EmbeddedServer> server_;
  std::unique_ptr<engine::Engine> engine_;
  UIManager* ui = nullptr;
};

TEST_F(AdPanelsTest, AutoCutIsTwoFreeSwitchesThenVideos) {
  auto* panel = dynamic_cast<AutoCut*>(ui->GetPanel("autoCutPanel"));
  ASSERT_NE(panel, nullptr);
  int videos = VideosShown();
  for (int i = 1; i <= 3; ++i) {
    ui->ShowAutoCut();
    StepFor(0.5);
    ASSERT_TRUE(panel->showing) << i;
    const bool byVideo = i == 3;
    EXPECT_EQ(panel->icon->activeSelf(), byVideo) << i;
    EXPECT_FLOAT_EQ(panel->text->anchoredPosition().x, byVideo ? AutoCut::kTextShift : 0.0f) << i;
    const int32_t before = LocalPlayer::GetAutoCutCount();
    panel->Open();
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
  ASSERT_TRUE(sdk.hasExpressNative());
  ui->ShowAutoCut();
  StepFor(0.5);
  EXPECT_TRUE(sdk.expressNativeShowing());
  EXPECT_FLOAT_EQ(panel->GetAniRectTransform()->anchoredPosition().y, AutoCut::kNativeLift);
  sdk.CloseExpressNative();  // the player closes the ad
  StepFor(0.1);
  EXPECT_FLOAT_EQ(panel->GetAniRectTransform()->anchoredPosition().y, 0.0f);
  panel->Close();
  StepFor(0.5);
  EXPECT_FALSE(panel->showing);
}

TEST_F(AdPanelsTest, SwitchingAutoCutOnMakesTheItemsOnScreenCutThemselves) {
  TapToPlay::first = false;
  for (engine::GameObject* go : engine::GameObject::AllObjects()) {
    if (auto* prompt = go->GetComponent<TapToPlay>(); prompt && go->activeInHierarchy()) prompt->OnTap();
  }
  FlyerSlashItem* flyer = nullptr;
  ASSERT_TRUE(StepUntil([&] {
    for (engine::GameObject* go : engine::GameObject::AllObjects()) {
      if (auto* f = go->GetComponent<FlyerSlashItem>(); f && go->activeInHierarchy() && !f->sliced) flyer = f;
    }
    return flyer != nullptr;
  }, 60));
  EXPECT_FALSE(flyer->autoSlice);
  auto* probe = engine::GameObject::Create("Probe")->AddComponent<AutoCutProbe>();
  probe->watched = engine::Ref<FlyerSlashItem>(flyer);
  Messenger::Register(LocalPlayer::kAutoCutChanged, probe, &AutoCutProbe::OnChanged);
  Topbar* hud = GameController::GetTopbar();
  ASSERT_NE(hud, nullptr);
  const int cutsBefore = hud->hitCount;
  StepFor(0.5);
  EXPECT_EQ(hud->hitCount, cutsBefore) << "nothing cuts without a finger";
  ui->ShowAutoCut();
  StepFor(0.5);
  dynamic_cast<AutoCut*>(ui->GetPanel("autoCutPanel"))->Open();
  ASSERT_TRUE(StepUntil([&] { return LocalPlayer::IsAutoCut(); }, 20));
  EXPECT_EQ(probe->heard, 1);
  EXPECT_TRUE(probe->watchedOn) << "the flyer on screen switched itself on";
  Messenger::UnRegister(LocalPlayer::kAutoCutChanged, probe, &AutoCutProbe::OnChanged);
  // The flyers already flying cut themselves once they come within reach.
  EXPECT_TRUE(StepUntil([&] { return hud->hitCount > cutsBefore; }, 10));
}

TEST_F(AdPanelsTest, ALifeVideoStoresTheLifeAndOpensTheRedPacketItPaid) {
  std::any packet;
  ui->onPanelRequested.AddListener([&](const std::string& field, const std::any& data) {
    if (field == "lifeRedPacketRewardPanel") packet = data;
  });
  ui->ShowLifeAd();
  StepFor(0.5);
  auto* panel = dynamic_cast<LifeAd*>(ui->Top());
  ASSERT_NE(panel, nullptr);
  const int32_t lives = LocalPlayer::GetLife();
  const int32_t chances = LocalPlayer::GetLifeAdLeftTimes();
  const int64_t chips = LocalPlayer::GetChips();
  ASSERT_GT(chances, 0);
  panel->OnWatch();
  ASSERT_TRUE(StepUntil([&] { return packet.has_value(); }, 20));
  EXPECT_EQ(LocalPlayer::GetLife(), lives + 1);
  EXPECT_EQ(LocalPlayer::GetLifeAdLeftTimes(), chances - 1);
  EXPECT_EQ(ui->Top(), nullptr) << "every panel closed";
  const auto* opened = std::any_cast<LifeRedPacket>(&packet);
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(opened->big);
  EXPECT_EQ(opened->title, "体力红包");
  EXPECT_GT(opened->chips, 0);
  EXPECT_EQ(LocalPlayer::GetChips() - chips, opened->chips) << "the packet shows what the server paid";
}

TEST_F(AdPanelsTest, ALifeRefillWithNoChancesLeftShowsNoVideo) {
  auto life = std::make_shared<LifeBean>(*LocalPlayer::life());
  life->ad_remain = 0;
  LocalPlayer::UpdateLifeBean(life);
  ui->ShowLifeAd();
  StepFor(0.5);
  auto* panel = dynamic_cast<LifeAd*>(ui->Top());
  ASSERT_NE(panel, nullptr);
  const int videos = VideosShown();
  panel->OnWatch();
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
  const std::string unit = ads->videoUnitId;
  ads->videoUnitId.clear();  // no video to show
  quick->Show(std::any(), false);
  EXPECT_FALSE(quick->gameObject()->activeSelf());
  ads->videoUnitId = unit;
  const int32_t lives = LocalPlayer::GetLife();
  quick->Show(std::any(), false);
  EXPECT_TRUE(quick->gameObject()->activeSelf());
  ASSERT_TRUE(StepUntil([&] { return LocalPlayer::GetLife() > lives; }, 20));
  StepFor(0.1);
  EXPECT_FALSE(quick->gameObject()->activeSelf());
}

}  // namespace
