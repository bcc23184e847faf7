/*
 * Drives the splash from its first frames to the login screen, the upgrade panel or the game load,
 * and checks what reached the server, the device and the screen. Replies, stored authorization and
 * device settings that differ from the fixture's are put in place before the splash opens, because
 * start-up begins with the scene. The tests then wait for a visible state or a request count
 * before they tap or assert. Tests that loop over cases reopen the splash within one fixture, so
 * static state and server records can carry over from one round to the next.
 */
#include "tests/client/startup/splash_fixture.h"

#include "client/startup/ranger_app_log_sdk.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using startuptest::SplashFixture;

// With no authorization stored, the login needs the tap. The WeChat code "test_alice" belongs to
// the fixture's account alice, and the start-up fetches follow the login.
TEST_F(SplashFixture, FreshInstallLogsInThroughWeChatAndLoadsTheGame) {
  Splash* s = OpenSplash();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(Wait([&] { return LoginScreenShown(s); }));
  EXPECT_TRUE(s->IsConsentGiven());
  EXPECT_FALSE(s->loading->gameObject()->activeSelf());
  Tap(s->wxLogin.Get());
  ASSERT_TRUE(Wait([&] { return gameLoads == 1; }));
  const auto weixin = server.RequestsTo("api/user/weixin");
  ASSERT_EQ(weixin.size(), 1u);
  EXPECT_EQ(weixin[0].Param("code").value_or(""), "test_alice");
  EXPECT_EQ(LocalPlayer::GetAuthorization(), "42_tok");
  for (const char* path : {"api/configs", "api/custom_mystery/info", "api/spin/info", "api/custom_sign/info",
                           "api/support/idfa_appsflyer_id"}) {
    // There is no further wait here: these requests must have arrived by the time the game loads.
    EXPECT_EQ(CountTo(path), 1u) << path;
  }
  EXPECT_EQ(CountTo("api/custom_seckill/info"), 0u);
  // The device report goes out on each start until one carries a real user id. Reports
  // travel on their own connections, so their order of arrival is not fixed.
  auto userIds = [&](const char* path) {
    // A multiset keeps duplicates, so two reports with "42" would not pass for one "0" and one
    // "42". A report without the parameter shows up as "?".
    std::multiset<std::string> ids;
    for (const auto& r : server.RequestsTo(path)) ids.insert(r.Param("user_id").value_or("?"));
    return ids;
  };
  ASSERT_TRUE(Wait([&] { return server.RequestsTo("api/login").size() == 2; }));
  EXPECT_EQ(userIds("api/device"), (std::multiset<std::string>{"0", "42"}));
  EXPECT_EQ(userIds("api/login"), (std::multiset<std::string>{"0", "42"}));
  ASSERT_TRUE(Wait([&] { return server.RequestsTo("api/ab_test_tag").size() == 3; }));
  std::set<std::string> groups;
  for (const auto& r : server.RequestsTo("api/ab_test_tag")) groups.insert(r.Param("test_group_name").value_or(""));
  // Three requests with three different names mean one report per group. cash_line_B joins the tag
  // and value from kLogin; the other two are not in that reply and are reported with X.
  EXPECT_EQ(groups, (std::set<std::string>{"ad2chips_X", "cost_life_X", "cash_line_B"}));
  ASSERT_TRUE(Wait([&] {
    auto events = RangerAppLogSdk::ReadLog();
    return !events.empty() && events.back().second == "Game_enter";
  }));
}

// `upgrade` and `url` go into the server's answer; `panel` and `cancelShown` are the expected
// result. cancelShown is the button's own active flag, so it is true even where the whole panel
// stays hidden.
struct UpgradeCase {
  const char* name;
  int upgrade;
  const char* url;
  bool panel;
  bool cancelShown;
};

// A panel needs both a non-zero upgrade value and an address: value 2 with an empty url goes on to
// the login screen just as value 0 does.
TEST_F(SplashFixture, UpgradeAnswersLeadToTheirPanelOrToLogin) {
  const UpgradeCase cases[] = {
      {"none", 0, "", false, true},
      {"forced", 2, "https://lunaveo.invalid/app.apk", true, false},
      {"optional", 3, "https://lunaveo.invalid/app.apk", true, true},
      {"forced without address", 2, "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyOk("api/upgrade/check",
            std::string(R"({"upgrade":)") + std::to_string(c.upgrade) + R"(,"url":")" + c.url + "\"}");
    Splash* s = OpenSplash();
    // Either outcome ends the wait, so a wrong one fails in the expectations below instead of as a
    // timeout.
    ASSERT_TRUE(Wait([&] { return CountTo("api/upgrade/check") > 0 && (LoginScreenShown(s) || s->upgrade->gameObject()->activeSelf()); }));
    // Clearing after this round's answer makes the next round's wait for a count above zero depend
    // on a new request.
    server.Clear();
    // The extra second gives a panel or login screen that should not appear time to show itself.
    engine.StepFor(1.0);
    EXPECT_EQ(s->upgrade->gameObject()->activeSelf(), c.panel);
    EXPECT_EQ(LoginScreenShown(s), !c.panel);
    EXPECT_EQ(s->cancel->gameObject()->activeSelf(), c.cancelShown);
    if (!c.panel) continue;
    EXPECT_FALSE(s->loading->gameObject()->activeSelf());
    // Without a cancel button, the download button is expected centred at x 0 and 780 wide.
    if (!c.cancelShown) {
      EXPECT_EQ(s->download->anchoredPosition(), glm::vec2(0, -273));
      EXPECT_EQ(s->download->sizeDelta(), glm::vec2(780, 156));
    }
    Tap(s->download.Get());
    ASSERT_FALSE(part->openedUrls().empty());
    EXPECT_EQ(part->openedUrls().back(), c.url);
    EXPECT_TRUE(s->upgrade->gameObject()->activeSelf());  // download keeps the panel
    if (c.cancelShown) {
      Tap(s->cancel.Get());
      EXPECT_TRUE(Wait([&] { return LoginScreenShown(s); }));
    }
  }
}

// The panel still opens for a file address; the address is refused at the tap on download, which
// must leave the device's list of opened addresses empty.
TEST_F(SplashFixture, UpgradeAddressOpensOnlyAsAWebAddress) {
  ReplyOk("api/upgrade/check", R"({"upgrade":3,"url":"file:///data/evil.apk"})");
  Splash* s = OpenSplash();
  ASSERT_TRUE(Wait([&] { return s->upgrade->gameObject()->activeSelf(); }));
  engine.StepFor(1.0);
  Tap(s->download.Get());
  EXPECT_TRUE(part->openedUrls().empty());
}

// A non-zero code with null data gives the splash nothing to decide on, so it goes neither to the
// login nor to a panel and the loading display stays up.
TEST_F(SplashFixture, UpgradeCheckWithoutARecordToastsAndStays) {
  server.SetReply("api/upgrade/check", {200, nettest::Envelope(1, "null")});
  Splash* s = OpenSplash();
  ASSERT_TRUE(Wait([&] { return ToastText() == "服务器连接失败"; }));
  EXPECT_FALSE(LoginScreenShown(s));
  EXPECT_TRUE(s->loading->gameObject()->activeSelf());
}

TEST_F(SplashFixture, UntickedConsentStopsTheLoginWithAToast) {
  Splash* s = OpenSplash();
  ASSERT_TRUE(Wait([&] { return LoginScreenShown(s); }));
  // Consent is given when the splash opens, so the first tap takes it away and the one at the end
  // of the test restores it.
  Tap(s->select.Get());
  EXPECT_FALSE(s->IsConsentGiven());
  Tap(s->wxLogin.Get());
  EXPECT_EQ(ToastText(), "请确认同意用户协议与隐私政策!");
  // A request sent in spite of the missing consent gets a second to arrive before the count is
  // checked.
  engine.StepFor(1.0);
  EXPECT_EQ(CountTo("api/user/weixin"), 0u);
  EXPECT_EQ(engine::NativeBridge::CountCalls("Application", "OpenURL"), 0u);
  Tap(s->select.Get());
  EXPECT_TRUE(s->IsConsentGiven());
}

// `installed` and `answer` configure the simulated device; `toast` is the message expected after
// the tap.
struct WeChatCase {
  const char* name;
  bool installed;
  engine::WeChatAnswer answer;
  const char* toast;
};

TEST_F(SplashFixture, WeChatFailuresToastAndGiveTheButtonsBack) {
  const WeChatCase cases[] = {
      {"not installed", false, engine::WeChatAnswer::Accept, "请先安装微信!"},
      {"refused", true, engine::WeChatAnswer::Refuse, "授权被拒绝"},
      {"cancelled", true, engine::WeChatAnswer::Cancel, "取消登录"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from the current settings keeps the account and data folder. Both WeChat fields are
    // overwritten in each round, so nothing of the previous case remains.
    engine::PlatformSettings platform = engine::PlatformSettings::Current();
    platform.wechatInstalled = c.installed;
    platform.wechatAnswer = c.answer;
    InstallDevice(platform);
    Splash* s = OpenSplash();
    ASSERT_TRUE(Wait([&] { return LoginScreenShown(s); }));
    Tap(s->wxLogin.Get());
    // Each case has its own text, so a toast left from the round before cannot end this wait.
    ASSERT_TRUE(Wait([&] { return ToastText() == c.toast; }));
    EXPECT_TRUE(LoginScreenShown(s));
    EXPECT_TRUE(s->wxLogin->interactable());
    EXPECT_FALSE(s->loading->gameObject()->activeSelf());
    // None of the cases gets as far as the login request, so the count stays at zero through all
    // rounds.
    EXPECT_EQ(CountTo("api/user/weixin"), 0u);
  }
}

TEST_F(SplashFixture, StoredAuthorizationLogsInWithoutATap) {
  StoreAuthorization("42_tok");
  // The game load destroys the splash while the wait below is still polling; the Ref then yields
  // null where a raw pointer would dangle.
  engine::Ref<Splash> splash(OpenSplash());
  bool loginShown = false, spinnerHidden = false;
  ASSERT_TRUE(Wait([&] {
    if (Splash* s = splash.Get()) {  // gone once the game scene has loaded
      // Both flags latch, so a login screen or hidden spinner seen at a single poll is still known
      // after the splash has gone.
      loginShown = loginShown || s->login->activeSelf();
      spinnerHidden = spinnerHidden || !s->loading->gameObject()->activeSelf();
    }
    return gameLoads == 1;
  }));
  EXPECT_EQ(CountTo("api/user/auto_login"), 1u);
  EXPECT_EQ(CountTo("api/user/weixin"), 0u);
  EXPECT_FALSE(loginShown);
  EXPECT_FALSE(spinnerHidden);
}

TEST_F(SplashFixture, FailedLoginBringsTheLoginScreenBack) {
  server.SetReply("api/user/weixin", {200, nettest::Envelope(1016, "null")});
  Splash* s = OpenSplash();
  ASSERT_TRUE(Wait([&] { return LoginScreenShown(s); }));
  Tap(s->wxLogin.Get());
  // The login screen was already up before the tap and could satisfy the next wait at once, so the
  // request is awaited first.
  ASSERT_TRUE(Wait([&] { return CountTo("api/user/weixin") == 1; }));
  ASSERT_TRUE(Wait([&] { return LoginScreenShown(s) && s->wxLogin->interactable(); }));
  EXPECT_FALSE(s->loading->gameObject()->activeSelf());
  EXPECT_EQ(CountTo("api/configs"), 0u);
  EXPECT_EQ(gameLoads, 0);
}

TEST_F(SplashFixture, StartupFetchThatEndsWithoutARecordStillStartsTheGame) {
  StoreAuthorization("42_tok");
  server.SetReply("api/spin/info", {404, "not here", "text/plain"});
  OpenSplash();
  // The fetch gives up after its bounded retries (2 + 4 + 8 + 16 s of real time).
  const double start = Now();
  ASSERT_TRUE(PumpUntil([&] { return gameLoads == 1; }, std::chrono::seconds(10)));
  // The first attempt counts as well as the retries.
  EXPECT_EQ(CountTo("api/spin/info"), 1u + Splash::kStartupFetchRetries);
  EXPECT_GE(Now() - start, 30.0);
}

// The stored login itself succeeds here; it is the configs answer with code 1099 that sends the
// client back to the splash.
TEST_F(SplashFixture, RestartOnAnExpiredLoginClearsTheAuthorizationAndShowsTheLoginScreen) {
  StoreAuthorization("42_tok");
  server.SetReply("api/configs", {200, nettest::Envelope(1099, "null")});
  OpenSplash();
  ASSERT_TRUE(Wait([&] { return splashLoads == 2; }));
  EXPECT_EQ(LocalPlayer::GetAuthorization(), "");
  // The stored key has to go along with the value in memory, or the reopened splash would log in
  // with it again instead of showing the login screen.
  EXPECT_FALSE(engine::KeyValueStore::Instance().HasKey(LocalPlayer::kAuthKey));
  // The restart built a new splash, so its instance is fetched only after the second load.
  Splash* s = Splash::Instance();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(Wait([&] { return LoginScreenShown(s); }));
  EXPECT_EQ(gameLoads, 0);
}

TEST_F(SplashFixture, ChannelMetaDataBecomesTheLoginSource) {
  // The device without a channel comes first, while isource still holds the fixture's "ocean". In
  // the other order, "vivo" would remain in the static value and the fallback could not be seen.
  for (const std::optional<std::string>& channel : {std::optional<std::string>(), std::optional<std::string>("vivo")}) {
    engine::PlatformSettings platform = engine::PlatformSettings::Current();
    platform.channel = channel;
    InstallDevice(platform);
    OpenSplash();
    EXPECT_EQ(Constants::isource, channel.value_or("ocean"));
  }
}

}  // namespace
