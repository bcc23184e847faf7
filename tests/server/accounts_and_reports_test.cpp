// WeChat login, the verification point, the report server and the service endpoints.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "client/net/wire/digest.h"
#include "client/net/wire/verification_point.h"
#include "server/rules/rules_config.h"
#include "tests/server/server_fixture.h"

namespace server::testing {
namespace {

class AccountsTest : public ServerTest {};

TEST_F(AccountsTest, WechatTestCodesLogInAndOtherCodesAreRefused) {
  auto client = NewClient("device-wechat");
  auto guest = client->GuestLogin().As<LoginBean>();
  ASSERT_TRUE(guest && guest->data);

  auto params = TestClient::LoginParams();
  params["code"] = "not-a-test-code";
  EXPECT_EQ(client->Call("api/user/weixin", params).code(), 1016);

  params["code"] = "test_alice";
  auto login = client->Call("api/user/weixin", params).As<LoginBean>();
  ASSERT_TRUE(login && login->code == 0 && login->data && login->data->weixin);
  // The device's guest, not yet bound, keeps its progress under WeChat.
  EXPECT_EQ(login->data->user_id, guest->data->user_id);
  EXPECT_FALSE(login->data->weixin->nickname.empty());

  // The same code from another device is the same player.
  now += 2;
  auto elsewhere = NewClient("device-wechat-2")->Call("api/user/weixin", params).As<LoginBean>();
  ASSERT_TRUE(elsewhere && elsewhere->data);
  EXPECT_EQ(elsewhere->data->user_id, guest->data->user_id);
}

TEST_F(AccountsTest, AutoLoginAndDayChangeLoginIssueWorkingTokens) {
  auto client = NewClient("device-auto");
  auto first = client->GuestLogin().As<LoginBean>();
  ASSERT_TRUE(first && first->data);
  now += 86400;  // the next server day
  auto again = client->Login("api/user/auto_login_passday").As<LoginBean>();
  ASSERT_TRUE(again && again->code == 0 && again->data);
  EXPECT_EQ(again->data->user_id, first->data->user_id);
  EXPECT_EQ(again->data->date, 20251224);
  EXPECT_EQ(again->data->cash->day_count, 2);
  EXPECT_EQ(client->Call("api/configs").code(), 0);  // the token just issued works
}

TEST_F(AccountsTest, OfflineRedPacketWaitsAfterAnHourAwayAndPaysOnce) {
  auto client = NewClient("device-offline");
  ASSERT_EQ(client->GuestLogin().code(), 0);
  EXPECT_EQ(client->Call("api/rp_offline/claim_no_ad").code(), 1013);
  now += 3600;
  auto login = client->Login("api/user/auto_login").As<LoginBean>();
  ASSERT_TRUE(login && login->data && login->data->rp_offline_normal);
  EXPECT_EQ(login->data->rp_offline_normal->count, 1);
  auto claim = client->Call("api/rp_offline/claim_no_ad").As<LifeBalance>();
  ASSERT_TRUE(claim && claim->code == 0);
  EXPECT_EQ(claim->data->balance->chips, login->data->rp_offline_normal->chips);
  now += 1;  // a second claim, not a retry of the first
  EXPECT_EQ(client->Call("api/rp_offline/claim_no_ad").code(), 1013);
}

class VerificationTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // Rules that demand the point after every rewarded video.
    auto rules = nlohmann::json::parse(DevelopmentRulesText());
    rules["verification"]["every_ads"] = 1;
    rulesFile = dataDir_.string() + "-rules.json";
    std::ofstream(rulesFile) << rules.dump();
    StartServer(rulesFile);
  }
  void TearDown() override {
    std::filesystem::remove(rulesFile);
    ServerTest::TearDown();
  }
  static std::string SeedOf(const ServerBean<LifeBalance>& bean) {
    for (const auto& note : bean.notification.value_or(std::vector<wire::Ptr<NotificationBean>>{}))
      if (note->name == "verification_check") return note->value;
    return {};
  }
  std::string rulesFile;
};

TEST_F(VerificationTest, AdRewardsNeedTheMatchingPointOnceASeedIsGiven) {
  auto client = NewClient("device-verify");
  ASSERT_EQ(client->GuestLogin().code(), 0);
  auto first = client->Call("api/packet/normal", TestClient::AdParams("0.1")).As<LifeBalance>();
  ASSERT_TRUE(first && first->code == 0);
  const std::string seed = SeedOf(*first);
  ASSERT_FALSE(seed.empty());
  ASSERT_NE(seed, "0");
  const std::int64_t chips = first->data->balance->chips;

  // Without the point, and with a wrong one: 1202, the seed again, nothing paid.
  now += 1;
  auto missing = client->Call("api/packet/normal", TestClient::AdParams("0.1")).As<LifeBalance>();
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, 1202);
  EXPECT_EQ(SeedOf(*missing), seed);
  wire::VerificationPoint point(TestClient::settings().verificationArgs, std::stoll(seed));
  auto params = TestClient::AdParams("0.1");
  params["verification_x"] = std::to_string(point.X() + 1);
  params["verification_y"] = std::to_string(point.Y());
  now += 1;
  EXPECT_EQ(client->Call("api/packet/normal", params).code(), 1202);

  // The login answer carries the outstanding seed too.
  now += 1;
  auto login = client->Login("api/user/auto_login").As<LoginBean>();
  ASSERT_TRUE(login && login->data);
  EXPECT_EQ(std::to_string(login->data->verification_check), seed);

  // The right X with a wrong Y is refused as well: both coordinates are checked.
  params["verification_x"] = std::to_string(point.X());
  params["verification_y"] = std::to_string(point.Y() + 1);
  now += 1;
  EXPECT_EQ(client->Call("api/packet/normal", params).code(), 1202);
  params["verification_y"] = std::to_string(point.Y());
  now += 1;
  auto solved = client->Call("api/packet/normal", params).As<LifeBalance>();
  ASSERT_TRUE(solved && solved->code == 0);
  EXPECT_GT(solved->data->balance->chips, chips);
  EXPECT_NE(SeedOf(*solved), seed);  // cleared, and with every_ads 1 a new one at once
}

class ReportServerTest : public ServerTest {
 protected:
  Reply Report(const std::string& path, wire::ParamMap params, bool tamper = false, std::int64_t dateOffset = 0) {
    const auto& settings = TestClient::settings();
    wire::RequestSigner::AddReportCommonParams(params, "com.lunaveo.game", now.load() + dateOffset, 100,
                                               wire::RequestSigner::RandomNonce());
    wire::RequestSigner::ReportSignature(params, settings.attributionAppKey, settings.attributionSecretKey);
    if (tamper) params["revenue"] = "9.99";
    httplib::Client http("127.0.0.1", server_->port());
    auto result = http.Post(("/report/" + path).c_str(), wire::UrlCodec::EncodeForm(params),
                            "application/x-www-form-urlencoded");
    return result ? Reply{result->status, result->body} : Reply{};
  }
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
  worth["revenue"] = "0.5";
  Reply second = Report("api/ad_worth", worth);
  auto json = nlohmann::json::parse(second.body);
  EXPECT_EQ(json["status"], "1");
  EXPECT_EQ(json["data"]["worth"], "0.35");  // the mean of the player's recent videos
  EXPECT_EQ(Status(Report("api/ad_click", {{"af_id", "af-1"}, {"network_id", "n"}, {"ad_source", "s"},
                                           {"revenue", "0.2"}, {"type", "2"}})), "1");
  EXPECT_EQ(Status(Report("api/ad_show", {{"af_id", "af-1"}, {"content", wire::Digest::Base64Encode("{}")}})), "1");
  for (const auto& [kind, count] : std::vector<std::pair<std::string, int>>{
           {"device", 1}, {"login", 1}, {"ab_test", 1}, {"ad_worth", 2}, {"ad_click", 1}, {"ad_show", 1}}) {
    EXPECT_EQ(db().CountReports(kind), count) << kind;
  }
}

TEST_F(ReportServerTest, BadReportsAreRefusedAndNotStored) {
  wire::ParamMap click = {{"af_id", "af-1"}, {"network_id", "n"}, {"ad_source", "s"}, {"revenue", "0.2"}, {"type", "1"}};
  EXPECT_EQ(Status(Report("api/ad_click", click, /*tamper=*/true)), "0");
  auto wrongType = click;
  wrongType["type"] = "9";
  EXPECT_EQ(Status(Report("api/ad_click", wrongType)), "0");
  auto extra = click;
  extra["bonus"] = "1";
  EXPECT_EQ(Status(Report("api/ad_click", extra)), "0");
  EXPECT_EQ(Status(Report("api/ad_show", {{"af_id", "a"}, {"content", "***"}})), "0");
  EXPECT_EQ(Status(Report("api/ab_test_tag", {{"af_id", "a"}, {"test_no", "1"}, {"test_name", "x"},
                                              {"test_group", "A"}, {"test_group_name", "y_A"}})), "0");
  // Dated more than a day from the server's clock, ahead or behind.
  EXPECT_EQ(Status(Report("api/ad_click", click, false, 86401)), "0");
  EXPECT_EQ(Status(Report("api/ad_click", click, false, -86401)), "0");
  EXPECT_EQ(db().CountReports("ad_click"), 0);
  EXPECT_EQ(db().CountReports("ad_show"), 0);
  EXPECT_EQ(db().CountReports("ab_test"), 0);
}

TEST_F(ServerTest, HealthAndMetricsAreServed) {
  auto client = NewClient("device-metrics");
  ASSERT_EQ(client->GuestLogin().code(), 0);
  client->Call("api/game/play");  // refused: missing parameters
  auto health = client->http().Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  auto metrics = client->http().Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_NE(metrics->body.find("lunaveo_requests_total{path=\"api/user/guest\"} 1"), std::string::npos);
  EXPECT_NE(metrics->body.find("lunaveo_request_errors_total{path=\"api/game/play\"} 1"), std::string::npos);
  EXPECT_NE(metrics->body.find("lunaveo_request_seconds_bucket{path=\"api/user/guest\",le=\"+Inf\"} 1"),
            std::string::npos);
}

}  // namespace
}  // namespace server::testing
