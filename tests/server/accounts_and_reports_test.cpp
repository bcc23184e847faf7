// WeChat login, the verification point, the report server and the service endpoints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "client/net/wire/digest.h"
#include "client/net/wire/verification_point.h"
#include "server/accounts.h"
#include "server/rules/rules_config.h"
#include "tests/server/server_fixture.h"

namespace server::testing {
namespace {

// Checks logins, tokens, rewards and reports by sending signed requests to a server that the
// ServerTest fixture runs, then comparing the answers with what its database holds. Time is the
// fixture's own clock, now, which a test moves by hand: to cross a limit such as an hour or a day,
// or by a second so that a further call is dated anew. Fixtures that need other rules or settings
// derive from ServerTest and change them in SetUp, before the test body runs. The profile exchange
// with WeChat is tested apart, against canned answers and without a server.
class AccountsTest : public ServerTest {};

TEST_F(AccountsTest, WechatTestCodesLogInAndOtherCodesAreRefused) {
  auto client = NewClient("device-wechat");
  auto guest = client->GuestLogin().As<LoginBean>();
  ASSERT_TRUE(guest && guest->data);

  auto params = TestClient::LoginParams();
  params["code"] = "not-a-test-code";
  // 1016 is the refusal of the WeChat code itself; the rest of the form is the same as in the
  // accepted login below.
  EXPECT_EQ(client->Call("api/user/weixin", params).code(), 1016);

  params["code"] = "test_alice";
  auto login = client->Call("api/user/weixin", params).As<LoginBean>();
  ASSERT_TRUE(login && login->code == 0 && login->data && login->data->weixin);
  EXPECT_FALSE(login->data->weixin->nickname.empty());
  // Without the guest's token the device's guest stays apart, and stays the device's guest.
  EXPECT_NE(login->data->user_id, guest->data->user_id);
  now += 1;
  auto guestAgain = client->GuestLogin().As<LoginBean>();
  ASSERT_TRUE(guestAgain && guestAgain->data);
  EXPECT_EQ(guestAgain->data->user_id, guest->data->user_id);

  // The same code from another device is the same player.
  now += 2;
  auto elsewhere = NewClient("device-wechat-2")->Call("api/user/weixin", params).As<LoginBean>();
  ASSERT_TRUE(elsewhere && elsewhere->data);
  // The WeChat identity decides who the player is, not the device the request came from.
  EXPECT_EQ(elsewhere->data->user_id, login->data->user_id);
}

TEST_F(AccountsTest, AGuestIsJoinedToWechatOnlyByARequestHoldingItsToken) {
  auto client = NewClient("device-join");
  auto guest = client->GuestLogin().As<LoginBean>();
  ASSERT_TRUE(guest && guest->data);
  const std::int64_t guestId = guest->data->user_id;

  // Another device copies the guest's device id: WeChat gives it a player of its own.
  auto attacker = NewClient("device-join");
  auto params = TestClient::LoginParams();
  params["code"] = "test_mallory";
  auto stolen = attacker->Call("api/user/weixin", params).As<LoginBean>();
  ASSERT_TRUE(stolen && stolen->code == 0 && stolen->data);
  EXPECT_NE(stolen->data->user_id, guestId);
  // The guest must still be free of any WeChat id at this point, or the owner could not be joined
  // to it further down.
  EXPECT_TRUE(db().LoadPlayer(guestId)->wechatId.empty());

  // A token that does not exist is refused, not read as "no token".
  params["code"] = "test_owner";
  // Signs a copy of the form, so the common parameters and the signature of one call do not pile
  // up in the next. params is captured by reference and is read when the lambda is called. The
  // token serves both for the signature and for the header.
  auto signedWith = [&](const std::string& token) {
    wire::ParamMap form = params;
    wire::RequestSigner::AddServerCommonParams(form, "com.lunaveo.game", now.load(), 100, "device-join");
    wire::RequestSigner::ServerSignature(token, form, TestClient::settings().authKey);
    return client->Send("api/user/weixin", wire::UrlCodec::EncodeForm(form), {{"authorization", token}});
  };
  // The time is part of the signed form, so moving the clock gives each of the next two requests a
  // form of its own.
  now += 1;
  // One added character makes a token that was not issued. The form is signed with that same
  // token, so the answer 1099 is about the token and not about a wrong signature.
  EXPECT_EQ(signedWith(guest->data->authorization + "0").code(), 1099);

  // The owner, signing with the guest's token, keeps the guest's progress under WeChat.
  now += 1;
  auto joined = signedWith(guest->data->authorization).As<LoginBean>();
  ASSERT_TRUE(joined && joined->code == 0 && joined->data);
  EXPECT_EQ(joined->data->user_id, guestId);
  EXPECT_FALSE(db().LoadPlayer(guestId)->wechatId.empty());
}

TEST_F(AccountsTest, AReplacedTokenServesForItsGraceThenExpires) {
  auto client = NewClient("device-grace");
  ASSERT_EQ(client->GuestLogin().code(), 0);
  // Copied now because the next login replaces client->authorization.
  const std::string older = client->authorization;
  now += 10;
  ASSERT_EQ(client->Login("api/user/auto_login").code(), 0);
  const std::string newer = client->authorization;
  ASSERT_NE(older, newer);

  // Leaves the given token in the client, so each call must name the one it wants.
  auto configsWith = [&](const std::string& token) {
    client->authorization = token;
    return client->Call("api/configs").code();
  };
  now += 299;  // requests sent before the newer login still land
  EXPECT_EQ(configsWith(older), 0);
  // The newer login was 299 seconds ago at the last check and is 301 seconds ago now, so the two
  // checks enclose a grace of 300 seconds counted from that login.
  now += 2;
  EXPECT_EQ(configsWith(older), 1100);
  EXPECT_EQ(configsWith(newer), 0);
  // A server that starts afresh reads the same from the store; its housekeeping may already
  // have purged the retired token, which then reads as unknown: refused either way.
  StartServer();
  client = NewClient("device-grace");
  EXPECT_THAT(configsWith(older), ::testing::AnyOf(1099, 1100));
  EXPECT_EQ(configsWith(newer), 0);
}

class WechatOffTest : public ServerTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which starts the server, so that the server comes up with the
    // setting already in place.
    developmentWechat = false;
    ServerTest::SetUp();
  }
};

TEST_F(WechatOffTest, TestCodesAreRefusedUnlessTheDevelopmentAdapterIsTurnedOn) {
  auto params = TestClient::LoginParams();
  params["code"] = "test_alice";
  // The very code that logs in under AccountsTest is refused here; only the setting differs.
  EXPECT_EQ(NewClient("device-no-wechat")->Call("api/user/weixin", params).code(), 1016);
}

// The last constructor argument but one stands in for the network. It records each URL and answers
// with the body whose key the URL begins with, or with nothing, which plays a failed transfer.
// answers is captured by reference, so the test changes what the same oauth object meets by
// editing the map.
TEST(WechatOAuthTest, TheCodeIsExchangedForTheProfileAndErrorsRefuseIt) {
  std::vector<std::string> asked;
  std::map<std::string, std::string> answers;
  WechatOAuth oauth("wxapp", "s3cret&x", [&](const std::string& url) -> std::optional<std::string> {
    asked.push_back(url);
    for (const auto& [prefix, body] : answers)
      if (url.rfind(prefix, 0) == 0) return body;
    return std::nullopt;
  }, "https://wx.test/");
  // The key is the whole URL, so it also checks the encoding: the & in the secret must appear as
  // %26 and the / in the code as %2F. Any other spelling would match no key and the exchange would
  // fail.
  answers["https://wx.test/sns/oauth2/access_token?appid=wxapp&secret=s3cret%26x&code=c%2F1&grant_type=authorization_code"] =
      R"({"access_token":"AT","openid":"o123","unionid":"u9"})";
  answers["https://wx.test/sns/userinfo?access_token=AT&openid=o123"] = R"({"nickname":"小明","headimgurl":"h"})";
  auto profile = oauth.Exchange("c/1");
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->openId, "o123");
  EXPECT_EQ(profile->unionId, "u9");
  EXPECT_EQ(profile->nickname, "小明");
  // One call for the token and one for the profile.
  EXPECT_EQ(asked.size(), 2u);

  answers.clear();
  // A shorter key than above, which matches the token call whatever its parameters. From here on
  // the profile call has no answer.
  answers["https://wx.test/sns/oauth2/"] = R"({"errcode":40029,"errmsg":"invalid code"})";
  EXPECT_FALSE(oauth.Exchange("c/1"));
  // Without an open id there is nothing to know the player by, so the token alone is not enough.
  answers["https://wx.test/sns/oauth2/"] = R"({"access_token":"AT"})";  // no open id
  EXPECT_FALSE(oauth.Exchange("c/1"));
  answers["https://wx.test/sns/oauth2/"] = "<html>";
  EXPECT_FALSE(oauth.Exchange("c/1"));
  answers.clear();  // the transfer fails
  EXPECT_FALSE(oauth.Exchange("c/1"));
  // Without the profile call the player still logs in, unnamed.
  answers["https://wx.test/sns/oauth2/"] = R"({"access_token":"AT","openid":"o5"})";
  // The profile call finds no key and fails, yet the open id from the first answer is enough for a
  // result.
  auto unnamed = oauth.Exchange("c/1");
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->openId, "o5");
  EXPECT_TRUE(unnamed->nickname.empty());
}

class LoginLimitsTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The base SetUp has already run; this starts the server with the edited rules.
    StartWithRules([](nlohmann::json& rules) {
      // 3600 an hour is one a second, so each now += 1 in the test gives back exactly one login.
      // The burst is how many may come at once after a rest.
      rules["limits"]["logins_per_device"] = {{"burst", 3}, {"per_hour", 3600}};
      rules["limits"]["new_players_per_address"] = {{"burst", 4}, {"per_hour", 3600}};
    });
  }
};

TEST_F(LoginLimitsTest, LoginsPerDeviceAndNewPlayersPerAddressAreLimited) {
  // New players from one address: the burst, then one a second.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(NewClient("flood-" + std::to_string(i))->GuestLogin().code(), 0) << i;
  // The fifth new player in the same second, one over the burst of 4.
  EXPECT_EQ(NewClient("flood-4")->GuestLogin().code(), 1500);
  // The refusal must come before anything is written: no player is left behind for the device.
  EXPECT_FALSE(db().FindPlayerByDevice("flood-4"));
  now += 1;
  EXPECT_EQ(NewClient("flood-4")->GuestLogin().code(), 0);

  // Logins of one device: three at once, then one a second.
  now += 10;
  // This device already has its player, so only the limit per device applies here. Its earlier
  // login has long been made good in the 11 seconds since, and the allowance is back at 3, not
  // above it.
  auto known = NewClient("flood-0");
  EXPECT_EQ(known->GuestLogin().code(), 0);
  EXPECT_EQ(known->Login("api/user/auto_login").code(), 0);
  EXPECT_EQ(known->Login("api/user/auto_login").code(), 0);
  // The guest login and two automatic ones have used up the three, which shows that both kinds
  // draw on the same allowance.
  EXPECT_EQ(known->Login("api/user/auto_login").code(), 1500);
  EXPECT_EQ(NewClient("flood-1")->GuestLogin().code(), 0);  // another device is not held back
  now += 1;
  EXPECT_EQ(known->Login("api/user/auto_login").code(), 0);
}

TEST_F(AccountsTest, AutoLoginAndDayChangeLoginIssueWorkingTokens) {
  auto client = NewClient("device-auto");
  auto first = client->GuestLogin().As<LoginBean>();
  ASSERT_TRUE(first && first->data);
  now += 86400;  // the next server day
  auto again = client->Login("api/user/auto_login_passday").As<LoginBean>();
  ASSERT_TRUE(again && again->code == 0 && again->data);
  EXPECT_EQ(again->data->user_id, first->data->user_id);
  // The fixture's clock starts on the day before, so one day's step gives this date. The guest
  // login was day one, which makes the day count below 2.
  EXPECT_EQ(again->data->date, 20251224);
  EXPECT_EQ(again->data->cash->day_count, 2);
  EXPECT_EQ(client->Call("api/configs").code(), 0);  // the token just issued works
}

TEST_F(AccountsTest, OfflineRedPacketWaitsAfterAnHourAwayAndPaysOnce) {
  auto client = NewClient("device-offline");
  ASSERT_EQ(client->GuestLogin().code(), 0);
  EXPECT_EQ(client->Call("api/rp_offline/claim_no_ad").code(), 1013);
  // Exactly an hour, so this also fixes that the limit itself is enough and need not be passed.
  now += 3600;
  auto login = client->Login("api/user/auto_login").As<LoginBean>();
  ASSERT_TRUE(login && login->data && login->data->rp_offline_normal);
  EXPECT_EQ(login->data->rp_offline_normal->count, 1);
  auto claim = client->Call("api/rp_offline/claim_no_ad").As<LifeBalance>();
  ASSERT_TRUE(claim && claim->code == 0);
  // The balance can equal the packet only because this new player had no chips before the claim.
  EXPECT_EQ(claim->data->balance->chips, login->data->rp_offline_normal->chips);
  now += 1;  // a second claim, not a retry of the first
  EXPECT_EQ(client->Call("api/rp_offline/claim_no_ad").code(), 1013);
}

class VerificationTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // Rules that demand the point after every rewarded video.
    StartWithRules([](nlohmann::json& rules) { rules["verification"]["every_ads"] = 1; });
  }
  // Finds the seed among an answer's notifications. An answer without notifications, or without
  // this one, gives an empty string, which the test tells apart from a seed.
  static std::string SeedOf(const ServerBean<LifeBalance>& bean) {
    for (const auto& note : bean.notification.value_or(std::vector<wire::Ptr<NotificationBean>>{}))
      if (note->name == "verification_check") return note->value;
    return {};
  }
};

TEST_F(VerificationTest, AdRewardsNeedTheMatchingPointOnceASeedIsGiven) {
  auto client = NewClient("device-verify");
  ASSERT_EQ(client->GuestLogin().code(), 0);
  // No seed is outstanding yet, so this first reward is paid without a point. With every_ads at 1
  // its answer already carries the seed that the next one must meet.
  auto first = client->Call("api/packet/normal", TestClient::AdParams("0.1")).As<LifeBalance>();
  ASSERT_TRUE(first && first->code == 0);
  const std::string seed = SeedOf(*first);
  ASSERT_FALSE(seed.empty());
  ASSERT_NE(seed, "0");
  // Kept to compare with the balance after the solved call, several refusals later.
  const std::int64_t chips = first->data->balance->chips;

  // Without the point, and with a wrong one: 1202, the seed again, nothing paid.
  now += 1;
  auto missing = client->Call("api/packet/normal", TestClient::AdParams("0.1")).As<LifeBalance>();
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, 1202);
  EXPECT_EQ(SeedOf(*missing), seed);
  // Worked out from the seed and the shared settings, so the test knows the coordinates that are
  // expected and can miss them by one on purpose.
  wire::VerificationPoint point(TestClient::settings().verificationArgs, std::stoll(seed));
  auto params = TestClient::AdParams("0.1");
  // Only X is off, by one, while Y is right; the later attempt turns this round.
  params["verification_x"] = std::to_string(point.X() + 1);
  params["verification_y"] = std::to_string(point.Y());
  now += 1;
  EXPECT_EQ(client->Call("api/packet/normal", params).code(), 1202);

  // The login answer carries the outstanding seed too.
  now += 1;
  auto login = client->Login("api/user/auto_login").As<LoginBean>();
  ASSERT_TRUE(login && login->data);
  // The login answer gives the seed as a number, the notification as text, hence the conversion.
  EXPECT_EQ(std::to_string(login->data->verification_check), seed);

  // The right X with a wrong Y is refused as well: both coordinates are checked.
  params["verification_x"] = std::to_string(point.X());
  params["verification_y"] = std::to_string(point.Y() + 1);
  now += 1;
  EXPECT_EQ(client->Call("api/packet/normal", params).code(), 1202);
  // X was already put right above, so with this both coordinates match and the same form is now
  // accepted.
  params["verification_y"] = std::to_string(point.Y());
  now += 1;
  auto solved = client->Call("api/packet/normal", params).As<LifeBalance>();
  ASSERT_TRUE(solved && solved->code == 0);
  EXPECT_GT(solved->data->balance->chips, chips);
  EXPECT_NE(SeedOf(*solved), seed);  // cleared, and with every_ads 1 a new one at once
}

class ReportServerTest : public ServerTest {
 protected:
  // The form the client would send, dated `dateOffset` seconds from the server's clock.
  std::string SignedReport(wire::ParamMap params, bool tamper = false, std::int64_t dateOffset = 0) {
    const auto& settings = TestClient::settings();
    // A new nonce goes into each form, so two calls with equal parameters are two different
    // reports. To send one report twice, a test has to keep the returned string.
    wire::RequestSigner::AddReportCommonParams(params, "com.lunaveo.game", now.load() + dateOffset, 100,
                                               wire::RequestSigner::RandomNonce());
    wire::RequestSigner::ReportSignature(params, settings.attributionAppKey, settings.attributionSecretKey);
    // Changed after signing, so the signature no longer fits the form. A map without a revenue
    // gains one.
    if (tamper) params["revenue"] = "9.99";
    return wire::UrlCodec::EncodeForm(params);
  }
  Reply Post(const std::string& path, const std::string& body) {
    httplib::Client http("127.0.0.1", server_->port());
    auto result = http.Post(("/report/" + path).c_str(), body, "application/x-www-form-urlencoded");
    // A failed transfer gives an empty Reply, whose status reads as "" and so fails a check for
    // either "1" or "0".
    return result ? Reply{result->status, result->body} : Reply{};
  }
  Reply Report(const std::string& path, wire::ParamMap params, bool tamper = false, std::int64_t dateOffset = 0) {
    return Post(path, SignedReport(std::move(params), tamper, dateOffset));
  }
  // "1" means stored and "0" refused. Anything that is not a JSON object with a status gives "",
  // so an unexpected body fails the comparison.
  static std::string Status(const Reply& reply) {
    auto json = nlohmann::json::parse(reply.body, nullptr, false);
    return json.is_object() && json.contains("status") ? json["status"].get<std::string>() : "";
  }
};

TEST_F(ReportServerTest, EveryReportIsStoredAndWorthAnswersTheRecentWorth) {
  wire::ParamMap device = {{"af_id", "af-1"}, {"idfa", ""}, {"timezone", "Asia/Shanghai"}, {"user_id", "0"},
                           {"oaid", "oaid-1"}, {"media_source", "ocean"}, {"mac", ""}, {"imei", ""},
                           {"android_id", "a1"}, {"device_info", wire::Digest::Base64Encode("Pixel 7")}};
  EXPECT_EQ(Status(Report("api/device", device)), "1");
  EXPECT_EQ(Status(Report("api/login", {{"af_id", "af-1"}, {"idfa", ""}, {"timezone", "Asia/Shanghai"},
                                        {"user_id", "7"}, {"oaid", "oaid-1"}})), "1");
  EXPECT_EQ(Status(Report("api/ab_test_tag", {{"af_id", "af-1"}, {"test_no", "1"}, {"test_name", "cost_life"},
                                              {"test_group", "B"}, {"test_group_name", "cost_life_B"}})), "1");
  wire::ParamMap worth = {{"af_id", "af-1"}, {"network_id", "n"}, {"ad_source", "topon_gdt"},
                          {"revenue", "0.2"}, {"extra_id", "x"}, {"type", "1"}};
  EXPECT_EQ(Status(Report("api/ad_worth", worth)), "1");
  // Only the worth differs from the first report. The answer below is the mean of the two: (0.2 +
  // 0.5) / 2 = 0.35.
  worth["revenue"] = "0.5";
  Reply second = Report("api/ad_worth", worth);
  auto json = nlohmann::json::parse(second.body);
  EXPECT_EQ(json["status"], "1");
  EXPECT_EQ(json["data"]["worth"], "0.35");  // the mean of the player's recent videos
  EXPECT_EQ(Status(Report("api/ad_click", {{"af_id", "af-1"}, {"network_id", "n"}, {"ad_source", "s"},
                                           {"revenue", "0.2"}, {"type", "1002"}})), "1");
  EXPECT_EQ(Status(Report("api/ad_show", {{"af_id", "af-1"}, {"content", wire::Digest::Base64Encode("{}")}})), "1");
  // The stored kinds are not always the path's name: api/ab_test_tag is counted as ab_test.
  // ad_worth has two rows because both reports were taken.
  for (const auto& [kind, count] : std::vector<std::pair<std::string, int>>{
           {"device", 1}, {"login", 1}, {"ab_test", 1}, {"ad_worth", 2}, {"ad_click", 1}, {"ad_show", 1}}) {
    EXPECT_EQ(db().CountReports(kind), count) << kind;
  }
}

TEST_F(ReportServerTest, BadReportsAreRefusedAndNotStored) {
  wire::ParamMap click = {{"af_id", "af-1"}, {"network_id", "n"}, {"ad_source", "s"}, {"revenue", "0.2"}, {"type", "1"}};
  EXPECT_EQ(Status(Report("api/ad_click", click, /*tamper=*/true)), "0");
  // A type is an ad kind or a panel's ad-scene code: digits, at most four, no leading zero.
  for (const char* bad : {"", "x", "01", "12345", "1.5", "-1"}) {
    auto wrongType = click;
    wrongType["type"] = bad;
    EXPECT_EQ(Status(Report("api/ad_click", wrongType)), "0") << bad;
  }
  auto extra = click;
  // Signed along with the rest, so the report is refused for the unknown parameter and not for its
  // signature.
  extra["bonus"] = "1";
  EXPECT_EQ(Status(Report("api/ad_click", extra)), "0");
  // The content must be Base64, and an asterisk is not in its alphabet.
  EXPECT_EQ(Status(Report("api/ad_show", {{"af_id", "a"}, {"content", "***"}})), "0");
  // The group name has to be the test name, an underscore and the group: here that would be x_A,
  // just as cost_life and B gave cost_life_B in the accepted report.
  EXPECT_EQ(Status(Report("api/ab_test_tag", {{"af_id", "a"}, {"test_no", "1"}, {"test_name", "x"},
                                              {"test_group", "A"}, {"test_group_name", "y_A"}})), "0");
  // Dated more than a day from the server's clock, ahead or behind.
  EXPECT_EQ(Status(Report("api/ad_click", click, false, 86401)), "0");
  EXPECT_EQ(Status(Report("api/ad_click", click, false, -86401)), "0");
  // Reading the counts once at the end covers all the refusals above, whichever check turned them
  // down.
  EXPECT_EQ(db().CountReports("ad_click"), 0);
  EXPECT_EQ(db().CountReports("ad_show"), 0);
  EXPECT_EQ(db().CountReports("ab_test"), 0);
}

TEST_F(ReportServerTest, AReportSentAgainInAnyWritingIsStoredOnce) {
  wire::ParamMap worth = {{"af_id", "af-replay"}, {"network_id", "n"}, {"ad_source", "topon_gdt"},
                          {"revenue", "0.2"}, {"extra_id", "x"}, {"type", "1"}};
  // Signed once and kept, so every copy below carries the same nonce and signature.
  const std::string body = SignedReport(worth);
  ASSERT_EQ(Status(Post("api/ad_worth", body)), "1");
  // Replaces the first place where the text occurs. The text must be in the body, as replace
  // throws when find comes back empty-handed.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string out = body;
    out.replace(out.find(from), from.size(), to);
    return out;
  };
  const std::pair<const char*, std::string> copies[] = {
      {"the same bytes", body},
      {"a trailing &", body + "&"},
      {"a letter escaped", replace("topon", "%74opon")},
      // The protocol signs the case-folded text, so this copy's signature still holds.
      {"a value's case changed", replace("af-replay", "AF-REPLAY")},
  };
  for (const auto& [name, copy] : copies) {
    Reply reply = Post("api/ad_worth", copy);
    EXPECT_EQ(Status(reply), "0") << name;
    EXPECT_EQ(Reply(reply).code(), 1002) << name << ": " << reply.body;
  }
  // The count is what shows a copy slipping in: the mean of 0.2 and 0.2 would still be 0.2.
  EXPECT_EQ(db().CountReports("ad_worth"), 1);
  EXPECT_DOUBLE_EQ(db().RecentWorth("af-replay", 0), 0.2);
  // The client's next report has a nonce of its own.
  EXPECT_EQ(Status(Report("api/ad_worth", worth)), "1");
  // The same parameters under a new nonce make a second row, so a report is recognised by its
  // nonce and not by its content.
  EXPECT_EQ(db().CountReports("ad_worth"), 2);
}

TEST_F(ReportServerTest, ARepeatedKeyIsRefused) {
  wire::ParamMap click = {{"af_id", "af-1"}, {"network_id", "n"}, {"ad_source", "s"}, {"revenue", "0.2"}, {"type", "1"}};
  // The added pair repeats the signed value, so a reader that kept either one would end up with a
  // form whose signature holds. The repetition alone must be enough for the refusal.
  Reply reply = Post("api/ad_click", SignedReport(click) + "&revenue=0.2");
  EXPECT_EQ(reply.code(), 1002) << reply.body;
  EXPECT_EQ(db().CountReports("ad_click"), 0);
}

TEST_F(ServerTest, HealthAndMetricsAreServed) {
  auto client = NewClient("device-metrics");
  ASSERT_EQ(client->GuestLogin().code(), 0);
  client->Call("api/game/play");  // refused: missing parameters
  auto health = client->http().Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  // The metrics are served on a port of their own, so the game client's connection is of no use
  // here.
  httplib::Client metricsClient("127.0.0.1", server_->metricsPort());
  auto metrics = metricsClient.Get("/metrics");
  ASSERT_TRUE(metrics);
  // The figures are exact: one guest login and one refused play. Another call to either path in
  // this test would change them.
  EXPECT_NE(metrics->body.find("lunaveo_requests_total{path=\"api/user/guest\"} 1"), std::string::npos);
  EXPECT_NE(metrics->body.find("lunaveo_request_errors_total{path=\"api/game/play\"} 1"), std::string::npos);
  // The +Inf bucket takes in every request however long it lasted, so its count does not depend on
  // how fast the machine is.
  EXPECT_NE(metrics->body.find("lunaveo_request_seconds_bucket{path=\"api/user/guest\",le=\"+Inf\"} 1"),
            std::string::npos);
}

}  // namespace
}  // namespace server::testing
