// The start-up's services beside the splash: the day-change login, the waiting overlay, the
// daily reminders, device risk and the analytics start.
#include "tests/client/startup/splash_fixture.h"

#include "client/startup/loading_server.h"
#include "client/startup/passday_login.h"
#include "client/startup/ranger_app_log_sdk.h"
#include "engine/core/object_ops.h"
#include "engine/core/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using startuptest::SplashFixture;

class ServicesTest : public SplashFixture {
 protected:
  void TearDown() override {
    unsetenv("LUNAVEO_ALIYUN_DEVICE");
    unsetenv("LUNAVEO_SHUZILM_APIKEY");
    SplashFixture::TearDown();
  }
};

// The wall clock follows the engine's real-time clock from a fixed second on, so a test
// decides when the server's day changes.
constexpr int64_t kBase = 1766000000;  // the scripted answers' server time

TEST_F(ServicesTest, DayChangeLogsInOnceEvenWhileAPanelHoldsTheGameStill) {
  TimeUtils::SetClock([] {
    return std::chrono::system_clock::from_time_t(kBase) +
           std::chrono::milliseconds(static_cast<int64_t>(engine::Time::realtimeSinceStartupAsDouble() * 1000));
  });
  const int64_t change = kBase + 5;
  const int64_t far = kBase + 3600;
  ReplyOk("api/configs", R"({"config":{"refresh":{"login":[)" + std::to_string(change) + "," + std::to_string(far) + "]}}}");
  // The day-change login's answer carries the server's time of then, not the fixture's.
  server.SetReply("api/user/auto_login_passday", {200, R"({"code":0,"time":)" + std::to_string(change) +
                                                          R"(,"data":)" + startuptest::kLogin + "}"});
  StoreAuthorization("42_tok");
  OpenSplash();
  ASSERT_TRUE(Wait([&] { return gameLoads == 1; }));
  ASSERT_NE(PassdayLogin::Instance(), nullptr);
  engine::Time::SetTimeScale(0);  // a panel is open
  StepFor(12);
  ASSERT_TRUE(Wait([&] { return CountTo("api/user/auto_login_passday") == 1; }));
  StepFor(10);
  engine.Step(kFrame);
  EXPECT_EQ(CountTo("api/user/auto_login_passday"), 1u);
  EXPECT_EQ(PassdayLogin::Instance()->logins(), 1);
  engine::Time::SetTimeScale(1);
}

TEST_F(ServicesTest, DayChangeWindowIsThreeSecondsAndNeverAhead) {
  struct Case {
    int64_t offset;  // the day change relative to the server's now
    int logins;
  } cases[] = {{-2, 1}, {-4, 0}, {1, 0}};
  for (const auto& c : cases) {
    TimeUtils::SetClock([] { return std::chrono::system_clock::from_time_t(kBase); });
    LocalPlayer::UpdateServerTime(kBase);
    auto refresh = std::make_shared<ConfigRefresh>();
    refresh->login = std::vector<int64_t>{kBase + c.offset};
    engine::GameObject* go = engine::GameObject::Create("PassDayLogin");
    auto* loop = go->AddComponent<PassdayLogin>();
    engine.Step(kFrame);  // Start reads the (absent) refresh record
    loop->refresh = refresh;
    StepFor(1.5);
    EXPECT_EQ(loop->logins(), c.logins) << c.offset;
    engine::Destroy(go);
    engine.Step(kFrame);
  }
}

TEST_F(ServicesTest, LoadingOverlayShowsAfterItsDelayAndOutlivesOverlappingWaits) {
  LoadingServer::Show(2);
  LoadingServer* overlay = LoadingServer::Instance();
  ASSERT_NE(overlay, nullptr);
  StepFor(1.5);
  LoadingServer::Hide();
  StepFor(1.0);
  EXPECT_FALSE(overlay->isShowing());  // answered within 2 s: nothing shown

  engine::Time::SetTimeScale(0);  // the delay counts unscaled time
  LoadingServer::Show(2);
  StepFor(1.9);
  EXPECT_FALSE(overlay->isShowing());
  StepFor(0.2);
  EXPECT_TRUE(overlay->isShowing());
  LoadingServer::Show(2);  // a second wait while shown changes nothing
  EXPECT_TRUE(overlay->isShowing());
  LoadingServer::Hide();  // the first caller is done; the second still waits
  EXPECT_TRUE(overlay->isShowing());
  LoadingServer::Hide();
  EXPECT_FALSE(overlay->isShowing());
  engine::Time::SetTimeScale(1);
}

std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

TEST_F(ServicesTest, ReminderFiresTodayBeforeItsTimeAndTomorrowFromIt) {
  struct Case {
    int hour, minute, second, day;  // the moment of scheduling, on 31 December
    int fireMonth, fireDay;
  } cases[] = {
      {12, 29, 17, 31, 12, 31},  // before 12:30: today
      {12, 30, 5, 31, 1, 1},     // at 12:30: tomorrow, into the next year
      {18, 0, 0, 31, 1, 1},
      {0, 0, 42, 31, 12, 31},
  };
  for (const auto& c : cases) {
    const auto now = LocalTime(2026, 12, c.day, c.hour, c.minute, c.second) + std::chrono::milliseconds(250);
    const auto fire = Notification::FirstFireTime(now, 12, 30);
    const std::time_t t = std::chrono::system_clock::to_time_t(fire);
    std::tm local{};
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_mon + 1, c.fireMonth) << c.hour << ":" << c.minute;
    EXPECT_EQ(local.tm_mday, c.fireDay) << c.hour << ":" << c.minute;
    EXPECT_EQ(local.tm_hour, 12);
    EXPECT_EQ(local.tm_min, 30);
    EXPECT_EQ(local.tm_sec, c.second);  // the seconds of the moment of scheduling
    EXPECT_EQ((fire - now) % std::chrono::minutes(1), std::chrono::seconds(0));
  }
}

TEST_F(ServicesTest, SplashSchedulesTheTwoDailyRemindersOnceAndStartsTheForegroundNotification) {
  OpenSplash();
  Notification::Init();  // a second start-up in the same run schedules nothing more
  const auto channels = engine::LocalNotifications::channels();
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].id, "tavimo_1");
  EXPECT_EQ(channels[0].importance, 4);
  const auto scheduled = engine::LocalNotifications::scheduled();
  ASSERT_EQ(scheduled.size(), 2u);
  EXPECT_EQ(scheduled[0].id, 20001);
  EXPECT_EQ(scheduled[0].notification.title, "红包来啦！");
  EXPECT_EQ(scheduled[1].id, 20002);
  EXPECT_EQ(scheduled[1].notification.text, "刚才已有2000个用户进行了提现!");
  for (const auto& s : scheduled) {
    EXPECT_EQ(s.channel, "tavimo_1");
    EXPECT_EQ(s.notification.repeatInterval, std::chrono::hours(24));
    EXPECT_EQ(s.notification.smallIcon, "icon_0");
    EXPECT_GT(s.notification.fireTime, std::chrono::system_clock::now());
  }
  EXPECT_TRUE(part->foregroundNotification());
}

TEST_F(ServicesTest, NotificationsOffInTheSystemSettingsStartNoForegroundNotification) {
  engine::PlatformSettings platform = engine::PlatformSettings::Current();
  platform.notificationsAllowed = false;
  InstallDevice(platform);
  OpenSplash();
  EXPECT_FALSE(part->foregroundNotification());
  EXPECT_EQ(engine::NativeBridge::CountCalls(engine::NativePart::kNotificationSettingsClass, "checkNotifySetting"), 1u);
}

TEST_F(ServicesTest, DeviceRiskTokensReachTheServerOnlyForALoggedInPlayer) {
  setenv("LUNAVEO_ALIYUN_DEVICE", "0123456789abcdef0123456789abcdef", 1);
  setenv("LUNAVEO_SHUZILM_APIKEY", "c2h1emlsbS10ZXN0LWtleQ==", 1);
  server.Hold();  // the login waits until the tokens are in
  Splash* s = OpenSplash();
  ASSERT_TRUE(Wait([&] { return !DeviceRisk::aliyun.empty() && !DeviceRisk::shuzilm.empty(); }));
  StepFor(0.5);
  EXPECT_EQ(CountTo("api/anti/fraud"), 0u);  // no user id yet
  server.Release();
  ASSERT_TRUE(Wait([&] { return LoginScreenShown(s); }));
  Tap(s->wxLogin.Get());
  ASSERT_TRUE(Wait([&] { return CountTo("api/anti/fraud") == 2; }));
  std::map<std::string, std::string> sent;
  for (const auto& r : server.RequestsTo("api/anti/fraud")) sent[r.Param("type").value_or("")] = r.Param("token").value_or("");
  EXPECT_EQ(sent, (std::map<std::string, std::string>{{"ali", DeviceRisk::aliyun}, {"shuzilm", DeviceRisk::shuzilm}}));
  // The third SDK stays off: no token, nothing sent for it.
  EXPECT_EQ(engine::NativeBridge::CountCalls(engine::NativePart::kTongdunClass, "init"), 0u);
}

TEST_F(ServicesTest, PhoneStatePermissionDecidesWhetherTheAnalyticsStartIsAsked) {
  setenv("LUNAVEO_ALIYUN_DEVICE", "0123456789abcdef0123456789abcdef", 1);
  for (bool granted : {true, false}) {
    SCOPED_TRACE(granted ? "granted" : "asked");
    engine::PlatformSettings platform = engine::PlatformSettings::Current();
    platform.allPermissionsGranted = granted;
    platform.grantOnRequest = false;  // whatever the answer, the SDKs start
    InstallDevice(platform);
    SdkManager::ResetForTests();
    SdkManager::Init();
    EXPECT_EQ(engine::NativeBridge::CountCalls(engine::NativePart::kAliyunClass, "init"), granted ? 1u : 0u);
    ASSERT_TRUE(Wait([&] { return engine::NativeBridge::CountCalls(engine::NativePart::kAliyunClass, "init") == 1; }));
    EXPECT_EQ(engine::NativeBridge::CountCalls(engine::NativePart::kRangersApplicationClass, "initRangersAppLog"),
              granted ? 0u : 1u);
  }
}

}  // namespace

#include "client/startup/share_tool.h"
#include "client/startup/utils.h"

namespace {

// A device whose package manager fails its first lookups, as a phone's may at start-up.
class FlakyPackagePart : public engine::HeadlessNativePart {
 public:
  int failuresLeft = 2;

 protected:
  void RegisterMore() override {
    using engine::NativeBridge;
    auto original = NativeBridge::GetStatic(NativeBridge::kPlayerClass, "currentActivity").AsObject();
    auto activity = std::make_shared<engine::NativeObject>("android.app.Activity");
    activity->Method("getPackageName", [original](const engine::NativeArgs& a) { return original->Invoke("getPackageName", a); });
    activity->Method("getPackageManager", [this, original](const engine::NativeArgs& a) -> engine::NativeValue {
      if (failuresLeft > 0) {
        --failuresLeft;
        throw engine::NativeBridgeError("package manager not ready");
      }
      return original->Invoke("getPackageManager", a);
    });
    NativeBridge::DefineClass(NativeBridge::kPlayerClass).Field("currentActivity", activity);
  }
};

TEST_F(ServicesTest, VersionLookupsThatFailAnswerNothingAndAreTriedAgain) {
  auto flaky = std::make_shared<FlakyPackagePart>();
  engine::NativeBridge::Install(flaky);
  Utils::ResetForTests();
  EXPECT_EQ(Utils::GetVersionCode(), 0);
  EXPECT_EQ(Utils::GetVersionName(), "");
  EXPECT_EQ(Utils::GetVersionCode(), 1);
  EXPECT_EQ(Utils::GetVersionName(), "1.0.0");
  flaky->failuresLeft = 5;  // kept once known
  EXPECT_EQ(Utils::GetVersionCode(), 1);
  // The language is asked of the activity's resources, which this device does not have.
  EXPECT_EQ(Utils::GetLanguage(), "");
}

TEST_F(ServicesTest, DeviceFactsComeThroughTheNativePart) {
  Utils::ResetForTests();
  EXPECT_EQ(Utils::GetTimeZone(), "Asia/Shanghai");
  EXPECT_EQ(Utils::GetLanguage(), "zh-CN");
  EXPECT_EQ(Utils::GetMacAddress(), "02:00:00:00:00:00");
  EXPECT_EQ(Utils::GetAndroidId(), part->AndroidId());
  EXPECT_EQ(Utils::GetOaid(), "");  // asked now, answered later
  ASSERT_TRUE(Wait([&] { return Utils::GetOaid() == part->Oaid(); }));
  EXPECT_EQ(engine::NativeBridge::CountCalls(engine::NativePart::kOaidClass, "getOaid"), 1u);
  Utils::BigVibrate();  // App_Vibrate is off: nothing
  EXPECT_TRUE(part->actions().empty());
}

TEST_F(ServicesTest, ShareToolReachesTheDevicesClipboardGalleryAndApps) {
  ShareTool::SetClipText("邀请码 ABC123");
  EXPECT_EQ(part->Clipboard(), "邀请码 ABC123");
  EXPECT_FALSE(ShareTool::IsFilePermission());
  engine::PlatformSettings platform = engine::PlatformSettings::Current();
  platform.grantedPermissions = {"android.permission.WRITE_EXTERNAL_STORAGE"};
  InstallDevice(platform);
  EXPECT_TRUE(ShareTool::IsFilePermission());
  ShareTool::ScanFile("/sdcard/invite.png");
  ShareTool::Jump2Wx();
  ShareTool::Jump2QQ();
  EXPECT_EQ(part->actions(), (std::vector<std::string>{"scan /sdcard/invite.png", "open WeChat", "open QQ"}));
}

}  // namespace
