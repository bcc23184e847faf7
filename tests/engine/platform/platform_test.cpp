/*
 * Exercises the platform layer on a headless native part: calls by class and method name, SDK
 * callbacks, sign-in, notifications, push, crash reports and the host's locale. Settings are put
 * in place first, then a new part is installed on the bridge, and the tests read back what that
 * part and the bridge recorded. SDK answers come from a worker thread and are posted to the main
 * thread, so they show only after the worker has run and the engine has stepped. Settings, bridge
 * and notifications are reached through static calls and shared between tests, so the fixture sets
 * them up and resets them around each one.
 */
#include "engine/core/engine.h"
#include "engine/core/main_thread.h"
#include "engine/platform/device_risk_sdk.h"
#include "engine/platform/headless_native_part.h"
#include "engine/platform/local_notifications.h"
#include "engine/platform/native_bridge.h"
#include "engine/platform/native_part.h"
#include "engine/platform/platform_settings.h"
#include "engine/platform/sdk_worker.h"
#include "engine/platform/wechat_sdk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using engine::NativeBridge;
using engine::NativePart;
using engine::NativeValue;

class PlatformTest : public ::testing::Test {
 protected:
  // On the virtual clock, delays pass through StepFor and not by waiting.
  engine::Engine engine{engine::ClockKind::Virtual};
  // Shared with the bridge, so a test can read what its calls did. Install replaces it, and a test
  // that calls Install again sees only the new part's records.
  std::shared_ptr<engine::HeadlessNativePart> part;

  void SetUp() override { Install(engine::PlatformSettings()); }
  void TearDown() override {
    // The flush comes first, so that work still queued runs before the state below is reset and
    // cannot refill it afterwards.
    engine::SdkWorker::Flush();
    engine::PlatformSettings::SetCurrent(engine::PlatformSettings());
    engine::LocalNotifications::Reset();
    engine::DeviceRiskSdk::ClearIssuedTokens();
  }
  void Install(const engine::PlatformSettings& settings) {
    // Settings go in before the part is made, so the part cannot start out on the previous ones.
    engine::PlatformSettings::SetCurrent(settings);
    part = std::make_shared<engine::HeadlessNativePart>();
    NativeBridge::Install(part);
  }
  // Steps virtual time while the worker thread catches up; bounded in real time.
  bool StepUntil(const std::function<bool()>& done, double virtualSeconds = 5) {
    // Virtual time limits how far the engine is stepped, and this real deadline ends the loop if
    // the worker is slow. A condition that is never true makes the call a plain wait: with 2 it
    // steps about two virtual seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (double t = 0; t < virtualSeconds && std::chrono::steady_clock::now() < deadline; t += 0.1) {
      // Tested before stepping, so a condition that already holds lets no time pass in the loop.
      if (done()) return true;
      // Stepping moves the clock on, then the flush lets the worker finish; whatever it posts to
      // the main thread waits for the next step.
      engine.StepFor(0.1);
      engine::SdkWorker::Flush();
    }
    // Runs what the last flush posted, which the loop has not yet stepped through.
    engine.Step();
    return done();
  }
};

TEST_F(PlatformTest, CallsAreReachedByClassAndMethodNameAndRecorded) {
  auto activity = NativeBridge::GetStatic(NativeBridge::kPlayerClass, "currentActivity").AsObject();
  ASSERT_NE(activity, nullptr);
  auto pm = NativeBridge::Call(activity, "getPackageManager").AsObject();
  const std::string name = NativeBridge::Call(activity, "getPackageName").AsString();
  auto info = NativeBridge::Call(pm, "getPackageInfo", {name, 0}).AsObject();
  EXPECT_EQ(NativeBridge::Get(info, "versionCode").AsInt(), 1);
  // An unknown package, class or method, or arguments that do not fit, throws instead of giving a
  // null value.
  EXPECT_THROW(NativeBridge::Call(pm, "getPackageInfo", {"com.other.app", 0}), engine::NativeBridgeError);
  EXPECT_THROW(NativeBridge::CallStatic("com.missing.Class", "x"), engine::NativeBridgeError);
  EXPECT_THROW(NativeBridge::CallStatic(NativePart::kUtilsClass, "noSuchMethod"), engine::NativeBridgeError);
  EXPECT_THROW(NativeBridge::CallStatic(NativePart::kUtilsClass, "vibrate", {"20"}), engine::NativeBridgeError);

  NativeBridge::CallStatic(NativePart::kUtilsClass, "vibrate", {20, 1});
  // The part notes the effect as text, while the bridge below keeps the call itself with its
  // arguments turned into strings.
  EXPECT_EQ(part->actions().back(), "vibrate 20 ms at 1");
  const auto calls = NativeBridge::Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().className, NativePart::kUtilsClass);
  EXPECT_EQ(calls.back().method, "vibrate");
  EXPECT_EQ(calls.back().args, (std::vector<std::string>{"20", "1"}));
  // The call that threw for the other package is counted as well: one success and one failure make
  // 2.
  EXPECT_EQ(NativeBridge::CountCalls("android.content.pm.PackageManager", "getPackageInfo"), 2u);
}

TEST_F(PlatformTest, ChannelMetaDataComesFromTheSettingAndIsAbsentWithoutOne) {
  for (const std::optional<std::string>& channel : {std::optional<std::string>("huawei"), std::optional<std::string>()}) {
    engine::PlatformSettings s;
    s.channel = channel;
    Install(s);
    auto activity = NativeBridge::GetStatic(NativeBridge::kPlayerClass, "currentActivity").AsObject();
    auto meta = NativeBridge::Get(NativeBridge::Call(activity, "getApplicationInfo").AsObject(), "metaData");
    if (!channel) {
      // Without a channel the whole metaData is null, not an empty bundle, so a caller has to test
      // it before asking for a key.
      EXPECT_TRUE(meta.IsNull());
      continue;
    }
    auto bundle = meta.AsObject();
    EXPECT_EQ(NativeBridge::Call(bundle, "getString", {"APP_CHANNEL"}).AsString(), "huawei");
    // A missing key gives null and does not throw.
    EXPECT_TRUE(NativeBridge::Call(bundle, "getString", {"OTHER"}).IsNull());
  }
}

TEST_F(PlatformTest, OnlyWebAddressesAreOpened) {
  struct Case {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://lunaveo.invalid/terms.html", true}, {"HTTP://example.com/a?b=1", true},
      {"file:///etc/passwd", false},                 {"javascript:alert(1)", false},
      {"https://", false},                           {"http://a.com/ x", false},
      {"", false},                                   {"intent://scan/#Intent;end", false},
  };
  // The scheme is matched without regard to case, and an address with no host or with a space in
  // it is refused.
  for (const auto& c : cases) EXPECT_EQ(NativeBridge::OpenURL(c.url), c.opened) << c.url;
  // Refused addresses do not reach the part, and accepted ones arrive in order with their spelling
  // unchanged.
  EXPECT_EQ(part->openedUrls(), (std::vector<std::string>{"https://lunaveo.invalid/terms.html", "HTTP://example.com/a?b=1"}));
}

TEST_F(PlatformTest, ListenerCallbacksRunOnTheWorkerThreadAfterTheDelay) {
  // Atomic because the callback writes it on another thread. It starts true, so reading false
  // later proves that the callback ran and was off the main thread.
  std::atomic<bool> onMain{true};
  std::string oaid;
  auto listener = std::make_shared<engine::FunctionProxy>("com.vorn.sdk.oaid.IdentifierListener");
  listener->On("onGetIdentifier", [&](const engine::NativeArgs& args) {
    onMain = engine::MainThread::IsMainThread();
    // Copied before posting, because args is only a reference and the posted function runs after
    // this callback has returned.
    const std::string value = args.at(0).AsString();
    engine::MainThread::Post([&oaid, value] { oaid = value; });
    return NativeValue();
  });
  NativeBridge::CallStatic(NativePart::kOaidClass, "getOaid", {listener});
  engine.StepFor(0.1);  // shorter than the SDK's delay
  // Flushing and stepping here would bring out an answer that came too early; without them the
  // empty check would prove nothing.
  engine::SdkWorker::Flush();
  engine.Step();
  EXPECT_TRUE(oaid.empty());
  ASSERT_TRUE(StepUntil([&] { return !oaid.empty(); }));
  EXPECT_FALSE(onMain);
  EXPECT_EQ(oaid.size(), 32u);
  // The bridge records the listener's callback as a call of its own, after getOaid.
  EXPECT_EQ(NativeBridge::Calls().back().callback, true);
}

TEST_F(PlatformTest, PermissionRequestAnswersFromTheSettingAndIsRemembered) {
  for (bool grant : {true, false}) {
    engine::PlatformSettings s;
    s.grantOnRequest = grant;
    Install(s);
    const char* perm = "android.permission.READ_PHONE_STATE";
    // The second round starts ungranted although the first one granted the same permission, as
    // each Install brings a part with no memory of it.
    EXPECT_FALSE(NativeBridge::CallStatic(NativePart::kPermissionClass, "checkAppPermission", {perm}).AsBool());
    std::vector<int64_t> results;
    auto listener = std::make_shared<engine::FunctionProxy>("com.vorn.sdk.rangersapplog.PermissionRequestListener");
    listener->On("onResult", [&](const engine::NativeArgs& args) {
      auto r = args.at(1).AsInts();
      // The results cross to the main thread by value, so the vector polled below is touched by
      // one thread only.
      engine::MainThread::Post([&results, r] { results = r; });
      return NativeValue();
    });
    NativeBridge::CallStatic(NativePart::kPermissionClass, "requestPermission", {perm, listener});
    ASSERT_TRUE(StepUntil([&] { return !results.empty(); }));
    // Android's own codes: 0 is granted and -1 is denied.
    EXPECT_EQ(results, std::vector<int64_t>{grant ? 0 : -1});
    EXPECT_EQ(NativeBridge::CallStatic(NativePart::kPermissionClass, "checkAppPermission", {perm}).AsBool(), grant);
  }
}

TEST_F(PlatformTest, DeviceRiskSdkGivesATokenOnlyWithAKey) {
  std::vector<std::string> tokens;
  auto listener = std::make_shared<engine::FunctionProxy>("com.vorn.sdk.devicerisk.Listener");
  listener->On("handler", [&](const engine::NativeArgs& args) {
    auto t = args.at(0).AsString();
    engine::MainThread::Post([&tokens, t] { tokens.push_back(t); });
    return NativeValue();
  });
  NativeBridge::CallStatic(NativePart::kAliyunClass, "init", {"", listener});
  NativeBridge::CallStatic(NativePart::kShuzilmClass, "init", {"a-key", listener});
  ASSERT_TRUE(StepUntil([&] { return !tokens.empty(); }));
  // Both SDKs share one listener, so two more virtual seconds give a second token time to arrive
  // and spoil the count.
  StepUntil([] { return false; }, 2);
  ASSERT_EQ(tokens.size(), 1u);
  // rfind from position 0 is a starts-with test; the prefix shows which SDK answered.
  EXPECT_EQ(tokens[0].rfind("shuzilm_", 0), 0u);
}

struct WeChatCase {
  const char* name;
  bool installed;
  engine::WeChatAnswer answer;
  const char* appId;
  bool sent;
  // Compared only when the request was sent; rows that are not sent carry 1, the handler's
  // starting value.
  int errCode;
};

class RecordingHandler : public engine::wechat::IWXAPIEventHandler {
 public:
  void OnReq(const engine::wechat::BaseReq*) override {}
  void OnResp(const engine::wechat::BaseResp* resp) override {
    // The answer arrives as the base type; one of another kind gives null here and leaves code and
    // state empty.
    auto* auth = dynamic_cast<const engine::wechat::SendAuthResp*>(resp);
    ++answers;
    if (heard) ++*heard;
    err = resp->errCode;
    code = auth ? auth->code : "";
    state = auth ? auth->state : "";
    onMain = engine::MainThread::IsMainThread();
  }
  int answers = 0;
  std::shared_ptr<int> heard;  // outlives the handler
  // Starts at a value none of the sent cases expects (0, -4 and -2), so a handler that was not
  // called cannot look like success.
  int err = 1;
  std::string code, state;
  bool onMain = false;
};

TEST_F(PlatformTest, WeChatAuthorizationAnswersAsTheDeviceIsSetUp) {
  using engine::WeChatAnswer;
  const WeChatCase cases[] = {
      {"accepted", true, WeChatAnswer::Accept, "wx4c756e6176656f31", true, 0},
      {"refused", true, WeChatAnswer::Refuse, "wx4c756e6176656f31", true, -4},
      {"cancelled", true, WeChatAnswer::Cancel, "wx4c756e6176656f31", true, -2},
      {"not installed", false, WeChatAnswer::Accept, "wx4c756e6176656f31", false, 1},
      {"malformed app id", true, WeChatAnswer::Accept, "wx12", false, 1},
  };
  for (const auto& c : cases) {
    engine::PlatformSettings s;
    s.wechatInstalled = c.installed;
    s.wechatAnswer = c.answer;
    s.wechatAccount = "alice";
    Install(s);
    auto handler = std::make_shared<RecordingHandler>();
    auto api = engine::wechat::WXApi::CreateWXAPI(c.appId, handler);
    api->RegisterApp(c.appId);
    EXPECT_EQ(api->IsWXAppInstalled(), c.installed) << c.name;
    EXPECT_EQ(api->SendReq({"snsapi_userinfo", "slice"}), c.sent) << c.name;
    // For a request that was not sent this runs the full five virtual seconds, time enough for a
    // stray answer to show up in the count below.
    StepUntil([&] { return handler->answers > 0; });
    EXPECT_EQ(handler->answers, c.sent ? 1 : 0) << c.name;
    if (!c.sent) continue;
    EXPECT_EQ(handler->err, c.errCode) << c.name;
    EXPECT_TRUE(handler->onMain) << c.name;
    // The second field of the request comes back unchanged as the state, which lets a caller match
    // answer to request.
    EXPECT_EQ(handler->state, "slice") << c.name;
    // Only an accepted request carries a code, built from the account in the settings: "alice"
    // gives "test_alice".
    EXPECT_EQ(handler->code, c.errCode == 0 ? "test_alice" : "") << c.name;
  }
}

TEST_F(PlatformTest, AnswerToAVanishedHandlerIsDropped) {
  auto heard = std::make_shared<int>(0);
  auto kept = std::make_shared<RecordingHandler>();
  kept->heard = heard;
  auto gone = std::make_shared<RecordingHandler>();
  gone->heard = heard;
  auto keptApi = engine::wechat::WXApi::CreateWXAPI("wx4c756e6176656f31", kept);
  auto goneApi = engine::wechat::WXApi::CreateWXAPI("wx4c756e6176656f31", gone);
  for (auto* api : {keptApi.get(), goneApi.get()}) {
    api->RegisterApp("wx4c756e6176656f31");
    ASSERT_TRUE(api->SendReq({"snsapi_userinfo", "slice"}));
  }
  // Both requests are out but no step has run since, so this handler disappears before its answer
  // can be delivered on the main thread.
  gone.reset();
  StepUntil([] { return false; }, 1);
  // The counter is shared because the vanished handler can no longer be asked; 1 means only the
  // kept one was called.
  EXPECT_EQ(*heard, 1);
  EXPECT_EQ(kept->answers, 1);
}

TEST_F(PlatformTest, NotificationsNeedTheirChannelAndAreReplacedById) {
  engine::LocalNotification n;
  n.title = "a";
  // An hour ahead, so nothing falls due and leaves the schedule while the test runs.
  n.fireTime = std::chrono::system_clock::now() + std::chrono::hours(1);
  EXPECT_FALSE(engine::LocalNotifications::SendWithExplicitId(n, "tavimo_1", 7));
  engine::LocalNotifications::RegisterChannel({"tavimo_1", "Lunaveo", "d", 4});
  EXPECT_TRUE(engine::LocalNotifications::SendWithExplicitId(n, "tavimo_1", 7));
  n.title = "b";
  EXPECT_TRUE(engine::LocalNotifications::SendWithExplicitId(n, "tavimo_1", 7));
  EXPECT_TRUE(engine::LocalNotifications::SendWithExplicitId(n, "tavimo_1", 8));
  const auto scheduled = engine::LocalNotifications::scheduled();
  // Three sends were accepted but two entries remain: the second send with id 7 replaced the
  // first, title included.
  ASSERT_EQ(scheduled.size(), 2u);
  EXPECT_EQ(scheduled[0].id, 7);
  EXPECT_EQ(scheduled[0].notification.title, "b");
}

}  // namespace

#include "engine/core/transform.h"
#include "engine/input/input_injector.h"
#include "engine/platform/wechat_auth_dialog.h"
#include "engine/ui/rect_transform.h"

namespace {

TEST_F(PlatformTest, AuthorizationDialogAnswersOnceWithThePlayersChoice) {
  for (auto [button, expected] : {std::pair{"Card/Accept", engine::WeChatAnswer::Accept},
                                  std::pair{"Card/Refuse", engine::WeChatAnswer::Refuse}}) {
    std::vector<engine::WeChatAnswer> answers;
    engine::GameObject* page =
        engine::wechat::AuthorizationDialog::Open("Lunaveo", [&](engine::WeChatAnswer a) { answers.push_back(a); });
    ASSERT_NE(page, nullptr);
    // Gives the new page time to be laid out before its corners are read.
    engine.StepFor(0.1);
    auto* rect = page->transform()->Find(button)->gameObject()->GetComponent<engine::RectTransform>();
    const auto c = rect->GetWorldCorners();
    // Corners 0 and 2 lie opposite each other, so their mean is the button's centre. The point is
    // a copy and stays usable once the page is gone.
    const glm::vec2 at((c[0] + c[2]) * 0.5f);
    for (int tap = 0; tap < 2; ++tap) {  // a second tap finds the page gone
      engine::InputInjector::Move(at);
      // Press and release fall in separate frames, so the input system sees a touch begin and then
      // end.
      engine::InputInjector::Press(at);
      engine.Step();
      engine::InputInjector::Release(at);
      engine.Step();
    }
    // Still one answer after two taps; the answers vector is new for each button.
    ASSERT_EQ(answers.size(), 1u) << button;
    EXPECT_EQ(answers[0], expected) << button;
  }
}

}  // namespace

#include "engine/platform/crash_reporter.h"
#include "engine/platform/desktop_native_part.h"
#include "engine/platform/push_sdk.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

TEST_F(PlatformTest, PushRegistrationGivesATokenLaterAndOnlyWithAnAppId) {
  engine::PushSdk::Init("");
  StepUntil([] { return false; }, 1);
  EXPECT_EQ(engine::PushSdk::token(), "");
  engine::PushSdk::Init("push-app");
  EXPECT_EQ(engine::PushSdk::token(), "");  // registration takes a moment
  ASSERT_TRUE(StepUntil([] { return !engine::PushSdk::token().empty(); }));
  EXPECT_EQ(engine::PushSdk::token().size(), 32u);
}

TEST_F(PlatformTest, CrashReportNamesTheAppAndTheLoggedInUser) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("lunaveo_crash_" + std::to_string(::getpid()));
  engine::PlatformSettings s;
  s.dataDir = dir.string();
  Install(s);
  EXPECT_FALSE(engine::CrashReporter::Init("not-an-id", false));
  // The refused id before this must leave no trace: the report is expected to carry this one.
  ASSERT_TRUE(engine::CrashReporter::Init("6c756e6176", false));
  engine::CrashReporter::SetUserId("42");
  const std::string path = engine::CrashReporter::Report("uncaught exception: boom");
  ASSERT_FALSE(path.empty());
  std::ifstream in(path);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("app 6c756e6176"), std::string::npos) << text;
  EXPECT_NE(text.find("user 42"), std::string::npos) << text;
  EXPECT_NE(text.find("boom"), std::string::npos) << text;
  std::filesystem::remove_all(dir);
}

TEST_F(PlatformTest, DesktopLocaleComesFromTheHostSettings) {
  // LC_ALL wins over LANG, an empty value or "C" is passed over, and with nothing left the answer
  // is zh-CN. Encoding and modifier are cut off: "en_GB.UTF-8@euro" becomes "en-GB".
  struct Case {
    const char* lcAll;
    const char* lang;
    const char* locale;
  } cases[] = {{"", "zh_CN.UTF-8", "zh-CN"}, {"en_GB.UTF-8@euro", "zh_CN.UTF-8", "en-GB"},
               {"C", "de_DE.UTF-8", "de-DE"}, {"", "", "zh-CN"}};
  const char* savedAll = std::getenv("LC_ALL");
  const char* savedMessages = std::getenv("LC_MESSAGES");
  const char* savedLang = std::getenv("LANG");
  // Copied now because setenv may invalidate what getenv returned; afterwards the pointers serve
  // only to tell whether a variable was set.
  const std::string all = savedAll ? savedAll : "", messages = savedMessages ? savedMessages : "",
                    lang = savedLang ? savedLang : "";
  // By POSIX rules LC_MESSAGES ranks between LC_ALL and LANG, so a value from the host could upset
  // the table.
  unsetenv("LC_MESSAGES");
  for (const auto& c : cases) {
    setenv("LC_ALL", c.lcAll, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(engine::DesktopNativePart::HostLocale(), c.locale) << c.lcAll << " / " << c.lang;
  }
  // The flag separates a variable that was unset from one that was set but empty, which the copied
  // string cannot do.
  auto restore = [](const char* name, const std::string& value, bool had) {
    if (had) setenv(name, value.c_str(), 1);
    else unsetenv(name);
  };
  restore("LC_ALL", all, savedAll != nullptr);
  restore("LC_MESSAGES", messages, savedMessages != nullptr);
  restore("LANG", lang, savedLang != nullptr);
}

}  // namespace

#include <atomic>

namespace {

TEST_F(PlatformTest, DesktopServiceDeliversDueNotificationsAndRepeatsThem) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string savedBus = bus ? bus : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");  // no desktop service: delivered to the log and the handler
  // Held by value in the handler, so the counter lives as long as the handler does, and atomic so
  // that a delivery from another thread can be counted.
  auto heard = std::make_shared<std::atomic<int>>(0);
  engine::LocalNotifications::SetReceivedHandler([heard](const engine::ScheduledNotification& n) {
    if (n.id == 31) ++*heard;
  });
  engine::LocalNotifications::RegisterChannel({"c", "C", "d", 4});
  engine::LocalNotification n;
  n.title = "t";
  // This test runs in real time: first due after 30 ms, then every 60 ms, so the second delivery
  // is due at about 90 ms. The three-second deadline is slack for a busy machine.
  n.fireTime = std::chrono::system_clock::now() + std::chrono::milliseconds(30);
  n.repeatInterval = std::chrono::milliseconds(60);
  engine::LocalNotifications::UseDesktopService(true);
  ASSERT_TRUE(engine::LocalNotifications::SendWithExplicitId(n, "c", 31));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (*heard < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A repeating notification stays scheduled after delivery, so it has to be cancelled before the
  // schedule can be empty.
  engine::LocalNotifications::CancelAll();
  EXPECT_GE(*heard, 2);
  ASSERT_EQ(engine::LocalNotifications::scheduled().size(), 0u);
  if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
}

}  // namespace
