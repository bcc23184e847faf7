// Fixture of the ad tests: the scripted servers of the net tests, a panel manager on a
// canvas, the ad service on a scripted SDK with one rewarded-video placement, and a player
// whose records allow videos.
#pragma once

#include "client/ads/top_on_advertising.h"
#include "client/ads/ui_ad_base.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/main_thread.h"
#include "engine/platform/ad_mediation_sdk.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/client/net/api_fixture.h"

#include <string>
#include <tuple>
#include <vector>

namespace adstest {

// A panel that records what the ad base hands it.
class TestAdPanel : public engine::Behaviour<TestAdPanel, UIAdBase> {
 public:
  std::vector<std::tuple<std::string, std::string, double>> videos, inters;
  void OnRewardedVideoClosed(const std::string& s, const std::string& n, double w) override {
    videos.emplace_back(s, n, w);
  }
  void OnInterstitialClosed(const std::string& s, const std::string& n, double w) override {
    inters.emplace_back(s, n, w);
  }
};

class AdsFixture : public nettest::ApiFixture {
 protected:
  static constexpr const char* kVideoUnit = "b-video";
  static constexpr const char* kInterUnit = "b-inter";
  static constexpr const char* kFullUnit = "b-full";

  void SetUp() override {
    ApiFixture::SetUp();
    server.SetFallback({200, nettest::Envelope(0)});
    canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    ui = canvas->AddComponent<UIManager>();
    auto balance = std::make_shared<Balance>();
    balance->video_ad_chance = 50;
    balance->ad2chips = std::make_shared<Ad2Chips>();
    LocalPlayer::UpdateBalance(balance);
    sdk().SetScript(Script());
    ads = static_cast<TopOnAdvertising*>(AdvertisingManager::Instance());
    AdvertisingManager::InstallServiceHook();
  }

  void TearDown() override {
    engine::Tweens::KillAll();
    ApiManager::SetVerificationSeed(0);
    ApiFixture::TearDown();
  }

  // Loads in 0.5 s, videos last 3 s, one network (bytedance) paying 0.01 to 0.02.
  static engine::AdScript Script() {
    engine::AdScript s;
    s.seed = 3;
    s.loadLatency = 0.5;
    s.videoSeconds = 3.0;
    s.interstitialSeconds = 2.0;
    s.closeAfter = 1.0;
    s.firms = {{15, "945", 1, 0.01, 0.02}};
    return s;
  }

  engine::AdMediationSdk& sdk() { return engine::AdMediationSdk::Instance(); }

  TestAdPanel* OpenPanel(const std::string& name = "Panel") {
    auto* go = engine::GameObject::Create(name, canvas);
    go->AddComponent<engine::RectTransform>();
    auto* panel = go->AddComponent<TestAdPanel>();
    panel->Show(std::any(), false);
    StepFor(0.05);  // Start registers the bus handlers
    return panel;
  }

  void LoadVideo() {
    ads->LoadRewardedVideo(kVideoUnit);
    StepFor(0.6);
  }

  // Report-server and game-server requests to a path, with one parameter each.
  std::vector<std::string> Sent(const std::string& path, const std::string& key) {
    std::vector<std::string> values;
    for (const auto& r : server.RequestsTo(path)) values.push_back(r.Param(key).value_or("<none>"));
    return values;
  }
  bool WaitSent(const std::string& path, size_t n) {
    return PumpUntil([&]() { return server.RequestsTo(path).size() >= n; });
  }

  engine::GameObject* canvas = nullptr;
  UIManager* ui = nullptr;
  TopOnAdvertising* ads = nullptr;
};

}  // namespace adstest
