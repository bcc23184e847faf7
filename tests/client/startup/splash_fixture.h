// Fixture of the start-up tests: the splash scene built from its layout against the scripted
// server (both servers on one loopback peer), the headless native part with a known WeChat
// account, and a stand-in game scene that only counts its loads.
#pragma once

#include "client/config/config_manager.h"
#include "client/config/constants.h"
#include "client/startup/device_risk.h"
#include "client/startup/notification.h"
#include "client/startup/notification_manager.h"
#include "client/startup/sdk_manager.h"
#include "client/startup/splash.h"
#include "client/startup/startup_layouts.h"
#include "client/ui/ui_base.h"
#include "client/util/time_utils.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/device_risk_sdk.h"
#include "engine/platform/headless_native_part.h"
#include "engine/platform/local_notifications.h"
#include "engine/platform/native_bridge.h"
#include "engine/platform/platform_settings.h"
#include "engine/platform/sdk_worker.h"
#include "engine/tween/tweens.h"
#include "engine/input/input_injector.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/client/net/api_fixture.h"

namespace startuptest {

// Data of both login replies, by WeChat and by stored authorization. The tests look for its values
// again: user id 42 in the reports, "42_tok" as the authorization, and cash_line with B as the
// group cash_line_B.
inline constexpr const char* kLogin = R"({"user_id":42,"authorization":"42_tok","abtest_tags":{"cash_line":"B"}})";

// SetUp prepares the server, device and scenes but opens nothing, so a test can still change
// replies or settings before it calls OpenSplash.
class SplashFixture : public nettest::ApiFixture {
 protected:
  // The device installed last. InstallDevice replaces it, so read its records through this member
  // rather than through a copy taken earlier.
  std::shared_ptr<engine::HeadlessNativePart> part;
  int gameLoads = 0;
  // OpenSplash accounts for the first load; a count of 2 therefore means the client went back to
  // the splash by itself.
  int splashLoads = 0;

  void SetUp() override {
    ApiFixture::SetUp();
    Constants::Load(ConfigManager::DefaultAssetsFolder() / "catalogue");
    Constants::isource = "ocean";
    StartupLayouts::RegisterComponents();
    engine::PlatformSettings platform;
    platform.wechatAccount = "alice";
    platform.dataDir = dir.string();
    InstallDevice(platform);
    // These classes keep static state that outlives a test in the same process, so it is reset
    // before the splash runs.
    Utils::ResetForTests();
    SdkManager::ResetForTests();
    Notification::ResetForTests();
    NotificationManager::ResetForTests();
    DeviceRisk::ResetForTests();
    engine::LocalNotifications::Reset();
    engine::SceneManager::ClearRegisteredScenes();
    // Both scene callbacks capture this fixture, which is why TearDown clears the registrations
    // before the fixture goes away.
    engine::SceneManager::RegisterScene(Splash::kSceneName, [this] {
      ++splashLoads;
      engine::Resources::Instantiate("Splash");
    });
    engine::SceneManager::RegisterScene("Game", [this] { ++gameLoads; });
    server.SetFallback({200, R"({"status":"1"})"});
    ReplyOk("api/upgrade/check", R"({"upgrade":0,"url":""})");
    ReplyOk("api/user/weixin", kLogin);
    ReplyOk("api/user/auto_login", kLogin);
    ReplyOk("api/configs", R"({"config":{}})");
    for (const char* path : {"api/custom_mystery/info", "api/spin/info", "api/custom_sign/info"}) ReplyOk(path, "{}");
  }

  // The SDK worker is flushed first, while the native part its queued work may call is still
  // installed.
  void TearDown() override {
    engine::SdkWorker::Flush();
    TimeUtils::SetClock(nullptr);
    engine::Tweens::KillAll();
    engine::SceneManager::ClearRegisteredScenes();
    engine::PlatformSettings::SetCurrent(engine::PlatformSettings());
    engine::NativeBridge::Install(nullptr);
    ApiFixture::TearDown();
  }

  // The settings go in before the part is built and installed, so whichever step reads them sees
  // the new device.
  void InstallDevice(const engine::PlatformSettings& platform) {
    engine::PlatformSettings::SetCurrent(platform);
    part = std::make_shared<engine::HeadlessNativePart>();
    engine::NativeBridge::Install(part);
  }

  // `data` is raw JSON text placed in an envelope with code 0; failure tests build the same
  // envelope with another code.
  void ReplyOk(const std::string& path, const std::string& data) { server.SetReply(path, {200, nettest::Envelope(0, data)}); }

  // Loads the splash scene and runs its first frames.
  Splash* OpenSplash() {
    engine::SceneManager::LoadScene(Splash::kSceneName);
    engine.Step(kFrame);
    engine.Step(kFrame);
    // The pointer holds only while this splash lives; a test that looks at it across the game load
    // keeps an engine::Ref.
    return Splash::Instance();
  }

  // Steps until `pred` holds, giving the SDK worker and the loopback server time.
  bool Wait(const std::function<bool()>& pred) {
    return PumpUntil([&] {
      engine::SdkWorker::Flush();
      return pred();
    });
  }

  // A finger's tap on the centre of a UI element, over two frames.
  void Tap(const engine::Component* element) {
    // A failed ASSERT leaves only Tap; the calling test carries on.
    ASSERT_NE(element, nullptr);
    auto* rect = element->GetComponent<engine::RectTransform>();
    ASSERT_NE(rect, nullptr);
    const auto corners = rect->GetWorldCorners();
    // Corners 0 and 2 lie on a diagonal, so their mean is the centre: (100, 200) and (300, 260)
    // give (200, 230).
    const glm::vec2 at = glm::vec2((corners[0] + corners[2]) * 0.5f);
    engine::InputInjector::Move(at);
    engine::InputInjector::Press(at);
    engine.Step(kFrame);
    engine::InputInjector::Release(at);
    engine.Step(kFrame);
  }

  bool LoginScreenShown(Splash* s) { return s->login->activeSelf() && s->group->activeSelf(); }

  size_t CountTo(const std::string& path) { return server.RequestsTo(path).size(); }
};

}  // namespace startuptest
