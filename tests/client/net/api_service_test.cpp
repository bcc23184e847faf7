/*
 * Runs ApiService's report calls against a scripted server and checks what arrives: path,
 * parameter order, signature and values. Most tests pass a lambda to SendOne, which empties the
 * server's record, makes the call, pumps frames until a request arrives and returns it. Others
 * check what outlives a call: the first-login flag and test counter in the key-value store, and
 * the worth tracker, which must be unset before the locals it captures go out of scope.
 */
#include "client/net/api_service.h"

#include "client/config/constants.h"
#include "tests/client/net/api_fixture.h"
#include "tests/support/protocol_page.h"

#include <algorithm>
#include <set>

namespace {

using namespace nettest;
using Keys = std::vector<std::string>;

// These six keys follow a report's own fields. ParamKeys() is compared as an ordered list, so the
// order here matters as much as the names.
const Keys kTail = {"bundle_id", "timestamp", "version", "nonce", "signature", "app_key"};
const Keys kAdKeys = {"af_id", "network_id", "ad_source", "revenue"};

// Takes own by value, so the shared constants stay unchanged. With(kAdKeys, {"type"}) gives five
// keys, and a second With() adds the six of kTail, making eleven.
Keys With(Keys own, const Keys& more = kTail) {
  own.insert(own.end(), more.begin(), more.end());
  return own;
}

class ApiServiceTest : public ApiFixture {
 protected:
  // The success answer keeps login and device reports from being retried, which would break
  // SendOne's count of one.
  void SetUp() override {
    ApiFixture::SetUp();
    server.SetFallback({200, R"({"status":"1"})"});
  }
  // Returns the one request that call produces. Clearing the record first keeps requests of
  // earlier calls out of the count.
  tests_support::RecordedRequest SendOne(const std::function<void()>& call) {
    server.Clear();
    call();
    EXPECT_TRUE(PumpUntil([&] { return server.Count() >= 1; }));
    // Keeps stepping after the first arrival, so that an unwanted second request still gets
    // counted.
    StepFor(0.1);
    EXPECT_EQ(server.Count(), 1u);
    auto recs = server.Requests();
    // The EXPECT checks above do not leave the function, so the list can be empty here, and
    // front() on an empty vector is undefined.
    return recs.empty() ? tests_support::RecordedRequest{} : recs.front();
  }
};

// Compares three sources: the request as sent, the key lists in this table, and the protocol page.
// Adding a report or changing its parameters means updating both the table and the page.
TEST_F(ApiServiceTest, EveryReportIsSignedWithCommonParametersAndNoHeaders) {
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* path;
    Keys own;
  } cases[] = {
      {"login", [] { ApiService::ReportLogin("123"); }, "api/login", {"af_id", "idfa", "timezone", "user_id", "oaid"}},
      {"device", [] { ApiService::ReportDevice("0"); }, "api/device",
       {"af_id", "idfa", "timezone", "user_id", "oaid", "media_source", "mac", "imei", "android_id", "device_info"}},
      {"ab", [] { ApiService::ReportABTest("cash_line", "b"); }, "api/ab_test_tag",
       {"af_id", "test_no", "test_name", "test_group", "test_group_name"}},
      {"video worth", [] { ApiService::ReportRewardedVideoWorth("topon_gdt", "b1", 0.02); }, "api/ad_worth",
       With(kAdKeys, {"extra_id", "type"})},
      {"inter worth", [] { ApiService::ReportInterstitialWorth("topon_gdt", "b1", 0.02); }, "api/ad_worth",
       With(kAdKeys, {"type"})},
      {"native worth", [] { ApiService::ReportNativeWorth("topon_gdt", "b1", 0.02); }, "api/ad_worth",
       With(kAdKeys, {"type"})},
      {"video click", [] { ApiService::ReportRewardedVideoClick("topon_gdt", "b1", 0.02); }, "api/ad_click",
       With(kAdKeys, {"type"})},
      {"inter click", [] { ApiService::ReportInterstitialClick("topon_gdt", "b1", 0.02); }, "api/ad_click",
       With(kAdKeys, {"type"})},
      {"native click", [] { ApiService::ReportNativeClick("topon_gdt", "b1", 0.02); }, "api/ad_click",
       With(kAdKeys, {"type"})},
      {"show", [] { ApiService::ReportAdShow("人 & more"); }, "api/ad_show", {"af_id", "content"}},
  };
  const auto page = tests_support::ProtocolPage::ReportEndpoints();
  // Stops here because an empty page would make each row below fail with a misleading message.
  ASSERT_FALSE(page.empty()) << "no report-server endpoint table on the protocol page";
  std::set<std::string> reported;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rec = SendOne(c.call);
    EXPECT_EQ(rec.path, std::string("/") + c.path);
    EXPECT_EQ(rec.method, "POST");
    EXPECT_EQ(rec.ParamKeys(), With(c.own));
    // The protocol page lists the same path with the same parameters in the same order.
    const auto row = std::find_if(page.begin(), page.end(), [&](const auto& e) { return e.path == c.path; });
    // Must be an ASSERT, since row is dereferenced on the next line.
    ASSERT_NE(row, page.end()) << c.path << " is reported but not on the page";
    // One path can have several forms: api/ad_worth carries extra_id for rewarded video but not
    // for interstitial or native. One form has to match exactly, order included.
    EXPECT_NE(std::find(row->forms.begin(), row->forms.end(), c.own), row->forms.end());
    reported.insert(c.path);
    EXPECT_FALSE(rec.Header("authorization").has_value());
    EXPECT_EQ(rec.Param("app_key").value_or(""), kAppKey);
    // Recomputed from the parameters as received, so the test needs no fixed nonce or timestamp.
    EXPECT_EQ(rec.Param("signature").value_or(""), ExpectedReportSignature(rec.params));
    EXPECT_EQ(rec.body.find(kSecretKey), std::string::npos);
    const std::string nonce = rec.Param("nonce").value_or("");
    ASSERT_EQ(nonce.size(), 6u);
    // The cast matters because isalnum is undefined for negative values other than EOF, and plain
    // char may be signed.
    for (char ch : nonce) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << nonce;
    EXPECT_EQ(rec.Param("af_id").value_or(""), Utils::GetUUID());
  }
  // The reverse check: a path on the page needs at least one case above. The set merges the three
  // ad_worth and three ad_click cases into one entry per path.
  for (const auto& row : page) EXPECT_TRUE(reported.count(row.path)) << row.path << " is on the page but never sent";
}

// Each row checks a single parameter. The type follows the ad kind (1 rewarded video, 2
// interstitial, 3 native) unless the caller passes one, such as "9". A null network or source is
// replaced by a placeholder text, while null content is sent as an empty value.
TEST_F(ApiServiceTest, ReportValuesFollowTheirRules) {
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* key;
    std::string value;
  } cases[] = {
      {"video type", [] { ApiService::ReportRewardedVideoWorth("s", "n", 1); }, "type", "1"},
      {"inter type", [] { ApiService::ReportInterstitialWorth("s", "n", 1); }, "type", "2"},
      {"native type", [] { ApiService::ReportNativeWorth("s", "n", 1); }, "type", "3"},
      {"inter click type", [] { ApiService::ReportInterstitialClick("s", "n", 1); }, "type", "2"},
      {"given type", [] { ApiService::ReportNativeClick("s", "n", 1, "9"); }, "type", "9"},
      {"null network", [] { ApiService::ReportRewardedVideoClick("s", std::nullopt, 1); }, "network_id",
       "network_id_empty"},
      {"null source", [] { ApiService::ReportRewardedVideoClick(std::nullopt, "n", 1); }, "ad_source",
       "ad_source_empty"},
      {"revenue", [] { ApiService::ReportInterstitialWorth("s", "n", 0.0125); }, "revenue", "0.0125"},
      {"extra id", [] { ApiService::ReportRewardedVideoWorth("s", "n", 1); }, "extra_id", "extra-7"},
      {"show content", [] { ApiService::ReportAdShow("abc"); }, "content", "YWJj"},
      {"null content", [] { ApiService::ReportAdShow(std::nullopt); }, "content", ""},
      {"group name", [] { ApiService::ReportABTest("cost_life", "a"); }, "test_group_name", "cost_life_a"},
      {"media source", [] { ApiService::ReportDevice("0"); }, "media_source", Constants::isource},
      {"device info", [] { ApiService::ReportDevice("0"); }, "device_info",
       wire::Digest::Base64Encode(Utils::GetDeviceInfo())},
  };
  for (const auto& c : cases) {
    const auto rec = SendOne(c.call);
    // The "<missing>" default tells an absent parameter from one sent empty, which matters for the
    // null content row.
    EXPECT_EQ(rec.Param(c.key).value_or("<missing>"), c.value) << c.name;
  }
}

// User "0" is reported but leaves the flag unset, so the report can go out again. The first other
// id sets the flag to 1, and from then on device reports are dropped whatever the id.
TEST_F(ApiServiceTest, DeviceReportRepeatsUntilARealUserWasReported) {
  auto& store = engine::KeyValueStore::Instance();
  SendOne([] { ApiService::ReportDevice("0"); });
  EXPECT_FALSE(store.HasKey(ApiService::kFirstLoginKey));
  const auto rec = SendOne([] { ApiService::ReportDevice("123"); });
  EXPECT_EQ(rec.Param("user_id").value_or(""), "123");
  EXPECT_EQ(store.GetInt(ApiService::kFirstLoginKey, 0), 1);
  server.Clear();
  ApiService::ReportDevice("456");
  ApiService::ReportDevice("0");
  StepFor(0.5);
  EXPECT_EQ(server.Count(), 0u);
}

// A test counts as reported by its name alone, so a different group does not send it again.
TEST_F(ApiServiceTest, EachTestIsReportedOnceAndNumberedInOrder) {
  const auto first = SendOne([] { ApiService::ReportABTest("ad2chips", "a"); });
  server.Clear();
  ApiService::ReportABTest("ad2chips", "b");  // same name: already reported
  StepFor(0.3);
  EXPECT_EQ(server.Count(), 0u);
  const auto second = SendOne([] { ApiService::ReportABTest("cost_life", "a"); });
  const auto third = SendOne([] { ApiService::ReportABTest("cash_line", "c"); });
  EXPECT_EQ(first.Param("test_no").value_or(""), "1");
  EXPECT_EQ(second.Param("test_no").value_or(""), "2");
  EXPECT_EQ(third.Param("test_no").value_or(""), "3");
  // Four calls were made but the repeated name did not raise the counter, so it stands at 3.
  EXPECT_EQ(engine::KeyValueStore::Instance().GetInt(ApiService::kABCountKey, 0), 3);
}

// Login arrives three times, one attempt plus two retries, while the ad show report arrives once.
TEST_F(ApiServiceTest, DeviceAndLoginReportsGetTwoTransportRetriesOthersNone) {
  server.SetFallback({500, "down"});
  ApiService::ReportLogin("1");
  ASSERT_TRUE(PumpUntil([&] { return server.RequestsTo("api/login").size() == 3; }));
  ApiService::ReportAdShow("x");
  ASSERT_TRUE(PumpUntil([&] { return server.RequestsTo("api/ad_show").size() == 1; }));
  StepFor(3);
  EXPECT_EQ(server.RequestsTo("api/login").size(), 3u);
  EXPECT_EQ(server.RequestsTo("api/ad_show").size(), 1u);
}

// Calls worthAction directly with made-up responses. A worth is tracked when the response
// succeeded, status is 1 as text or number, and data is an object whose worth is a number or
// numeric text.
TEST_F(ApiServiceTest, WorthAnswerTracksTheWorthOnlyWhenItIsWellFormed) {
  std::vector<double> tracked;
  ApiService::SetWorthTracker([&](double w) { tracked.push_back(w); });
  struct Case {
    bool successful;
    std::optional<std::string> body;
    std::optional<double> worth;
  } cases[] = {
      {true, R"({"status":"1","data":{"worth":"0.35"}})", 0.35},
      {true, R"({"status":1,"data":{"worth":1.5}})", 1.5},
      {true, R"({"status":"0","data":{"worth":"0.35"}})", std::nullopt},
      {true, R"({"status":"1"})", std::nullopt},
      {true, R"({"status":"1","data":{"worth":"abc"}})", std::nullopt},
      {true, R"({"status":"1","data":[1]})", std::nullopt},
      {true, "{broken", std::nullopt},
      {true, std::nullopt, std::nullopt},
      {false, R"({"status":"1","data":{"worth":"0.35"}})", std::nullopt},
  };
  for (const auto& c : cases) {
    tracked.clear();
    ApiService::worthAction(Response(c.successful, c.body, nullptr));
    if (c.worth) {
      ASSERT_EQ(tracked.size(), 1u) << c.body.value_or("<null>");
      EXPECT_DOUBLE_EQ(tracked[0], *c.worth);
    } else {
      EXPECT_TRUE(tracked.empty()) << c.body.value_or("<null>");
    }
  }
  // The tracker is static and its lambda refers to the local vector, so it has to be unset before
  // the vector is destroyed.
  ApiService::SetWorthTracker(nullptr);
}

TEST_F(ApiServiceTest, WorthReportAnswerReachesTheTracker) {
  std::vector<double> tracked;
  ApiService::SetWorthTracker([&](double w) { tracked.push_back(w); });
  // Needed because the fallback answer has no data part and would track nothing, leaving the pump
  // below to run out of time.
  server.SetReply("api/ad_worth", {200, R"({"status":"1","data":{"worth":"0.35"}})"});
  ApiService::ReportInterstitialWorth("s", "n", 0.01);
  ASSERT_TRUE(PumpUntil([&] { return !tracked.empty(); }));
  EXPECT_DOUBLE_EQ(tracked[0], 0.35);
  ApiService::SetWorthTracker(nullptr);
}

}  // namespace
