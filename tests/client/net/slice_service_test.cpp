/*
 * Runs a table of SliceService calls against a recording local server and checks what arrives:
 * path, method, parameter order, authorization header and signature. Endpoints() builds the table,
 * SendOne makes one call and returns its record, and CheckEndpoint works out the expected keys and
 * digest from the row. The expected digest is computed from the received parameters, so timestamps
 * need no fixing. The stored token and the verification seed are shared state behind the calls, so
 * a test sets them before it sends. The last test holds the same table against the protocol page
 * in both directions.
 */
#include "client/net/slice_service.h"

#include "client/config/constants.h"
#include "client/net/wire/request_signer.h"
#include "client/net/wire/verification_point.h"
#include "tests/client/net/api_fixture.h"
#include "tests/support/protocol_page.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace nettest;
using Keys = std::vector<std::string>;

const Keys kCommon = {"bundle_id", "timestamp", "version", "udid"};
const Keys kAd = {"ad_source", "network_id", "network_extra_id", "network_click", "network_worth"};
// The same five names with the worth moved up: SeckillClaim, BlindBoxClaim and the ad form of
// TaskClaim send this order.
const Keys kAdWorthFirst = {"ad_source", "network_id", "network_worth", "network_extra_id", "network_click"};
const Keys kLogin = {"timezone", "source", "language", "device_info"};

// Keeps order and duplicates: Join({{"order"}, kAd}) gives order followed by the five ad names,
// six in all.
Keys Join(std::initializer_list<Keys> parts) {
  Keys out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Stored expects the header with the stored token, Empty a header that is present with no value,
// None no header at all. For the last two the signature is computed with an empty token.
enum class Headers { Stored, Empty, None };

struct EndpointCase {
  const char* name;
  std::function<void()> call;
  const char* path;
  const char* method;
  Keys own;
  // A row marked ad must pass a worth of 0.5, because CheckEndpoint compares network_worth with
  // that text. The mark also makes the two point parameters expected while verification is on.
  bool ad;
  Headers headers;
};

const auto kNoop = [](const Response&) {};

// The rows hold calls that run after this function has returned, so lambdas that use src and nid
// capture them by value. A method with and without an ad, such as Sign or TaskClaim, has a row for
// each form, both with the same path.
std::vector<EndpointCase> Endpoints() {
  const std::string src = "topon_gdt", nid = "b1234";
  return {
      {"UpgradeCheck", [] { SliceService::UpgradeCheck(kNoop); }, "api/upgrade/check", "GET", {}, false, Headers::Empty},
      {"GuestLogin", [] { SliceService::GuestLogin(kNoop); }, "api/user/guest", "POST", kLogin, false, Headers::None},
      {"WeixinLogin", [] { SliceService::WeixinLogin("wxcode", kNoop); }, "api/user/weixin", "POST",
       {"code", "source", "timezone", "language", "device_info"}, false, Headers::None},
      {"AutoLogin", [] { SliceService::AutoLogin("tok_abc_def", kNoop); }, "api/user/auto_login", "POST", kLogin, false,
       Headers::Stored},
      {"PassDayLogin", [] { SliceService::PassDayLogin(kNoop); }, "api/user/auto_login_passday", "POST", kLogin, false,
       Headers::Stored},
      {"GetConfigs", [] { SliceService::GetConfigs(kNoop); }, "api/configs", "POST", {}, false, Headers::Stored},
      {"LifeAd", [=] { SliceService::LifeAd(src, nid, 0.5, kNoop); }, "api/life/ad", "POST", kAd, true, Headers::Stored},
      {"GameStart", [] { SliceService::GameStart(kNoop); }, "api/game/start", "POST", {}, false, Headers::Stored},
      {"GamePlay", [] { SliceService::GamePlay(3, 2, "{}", 1, "{}", kNoop); }, "api/game/play", "POST",
       {"level", "position", "cut", "fixed_position", "fixed_cut"}, false, Headers::Stored},
      {"Sign", [] { SliceService::Sign(kNoop); }, "api/sign/sign", "POST", {}, false, Headers::Stored},
      {"SignAd", [=] { SliceService::Sign(src, nid, 0.5, kNoop); }, "api/sign/sign", "POST", kAd, true, Headers::Stored},
      {"AutoAd", [=] { SliceService::AutoAd(src, nid, 0.5, kNoop); }, "api/game/auto_ad", "POST", kAd, true,
       Headers::Stored},
      {"AutoFree", [] { SliceService::AutoFree(kNoop); }, "api/game/auto_free", "POST", {}, false, Headers::Stored},
      {"CashInfo", [] { SliceService::CashInfo(kNoop); }, "api/cash/info", "POST", {}, false, Headers::Stored},
      {"CashApply", [] { SliceService::CashApply(4, kNoop); }, "api/cash/apply", "POST", {"cash_id"}, false,
       Headers::Stored},
      {"CashHistory", [] { SliceService::CashHistory(kNoop); }, "api/cash/history", "POST", {}, false, Headers::Stored},
      {"RedeemInfo", [] { SliceService::RedeemInfo(kNoop); }, "api/redeem/info", "POST", {}, false, Headers::Stored},
      {"RedeemApply", [] { SliceService::RedeemApply(kNoop); }, "api/redeem/apply", "POST", {}, false, Headers::Stored},
      {"Redeem", [=] { SliceService::Redeem(2, src, nid, 0.5, kNoop); }, "api/redeem/redeem", "POST",
       Join({{"order"}, kAd}), true, Headers::Stored},
      {"RpScoreClaim", [=] { SliceService::RpScoreClaim(src, nid, 0.5, kNoop); }, "api/rp_score/claim", "POST", kAd,
       true, Headers::Stored},
      {"PacketLarger", [=] { SliceService::PacketLarger(src, nid, 0.5, kNoop); }, "api/packet/large", "POST", kAd, true,
       Headers::Stored},
      {"PacketNormal", [=] { SliceService::PacketNormal(src, nid, 0.5, kNoop); }, "api/packet/normal", "POST", kAd,
       true, Headers::Stored},
      {"GameAdEnd", [=] { SliceService::GameAdEnd(src, nid, 0.5, kNoop); }, "api/game/end_ad", "POST", kAd, true,
       Headers::Stored},
      {"RpOffline", [] { SliceService::RpOffline(kNoop); }, "api/rp_offline/claim_no_ad", "POST", {}, false,
       Headers::Stored},
      {"RpOfflineAd", [=] { SliceService::RpOfflineAd(src, nid, 0.5, kNoop); }, "api/rp_offline/claim_ad", "POST",
       kAd, true, Headers::Stored},
      {"CustomSignInfo", [] { SliceService::CustomSignInfo(kNoop); }, "api/custom_sign/info", "POST", {}, false,
       Headers::Stored},
      {"CustomSignApply", [] { SliceService::CustomSignApply(5, kNoop); }, "api/custom_sign/apply", "POST", {"order"},
       false, Headers::Stored},
      {"SpinInfo", [] { SliceService::SpinInfo(kNoop); }, "api/spin/info", "POST", {}, false, Headers::Stored},
      {"SpinPlay", [=] { SliceService::SpinPlay(src, nid, 0.5, kNoop); }, "api/spin/play", "POST", kAd, true,
       Headers::Stored},
      {"SeckillInfo", [] { SliceService::SeckillInfo(kNoop); }, "api/custom_seckill/info", "POST", {}, false,
       Headers::Stored},
      {"SeckillRegister", [] { SliceService::SeckillRegister(kNoop); }, "api/custom_seckill/register", "POST", {},
       false, Headers::Stored},
      {"SeckillRegisterAd", [=] { SliceService::SeckillRegister(src, nid, 0.5, kNoop); },
       "api/custom_seckill/register", "POST", kAd, true, Headers::Stored},
      {"SeckillClaim", [=] { SliceService::SeckillClaim(src, nid, 0.5, "2", kNoop); }, "api/custom_seckill/claim",
       "POST", Join({kAdWorthFirst, {"choose"}}), true, Headers::Stored},
      {"GetBlinkBoxInfo", [] { SliceService::GetBlinkBoxInfo(kNoop); }, "api/custom_mystery/info", "POST", {}, false,
       Headers::Stored},
      {"BlindBoxClaim", [=] { SliceService::BlindBoxClaim(src, nid, 0.5, kNoop); }, "api/custom_mystery/claim", "POST",
       kAdWorthFirst, true, Headers::Stored},
      {"BlindBoxHistory", [] { SliceService::BlindBoxHistory(kNoop); }, "api/custom_mystery/history", "POST", {}, false,
       Headers::Stored},
      {"GetInviteRankMineInfo", [] { SliceService::GetInviteRankMineInfo(kNoop); }, "api/custom_rank/info", "POST", {},
       false, Headers::Stored},
      {"GetInviteRankList", [] { SliceService::GetInviteRankList(2, 0, true, kNoop); }, "api/custom_rank/list", "POST",
       {"page", "type", "is_today"}, false, Headers::Stored},
      {"GetInviteRankConfig", [] { SliceService::GetInviteRankConfig(kNoop); }, "api/custom_rank/configs", "POST", {},
       false, Headers::Stored},
      {"InviteInfo", [] { SliceService::InviteInfo(kNoop); }, "api/custom_invite/info", "POST", {}, false,
       Headers::Stored},
      {"InviteRedeem", [] { SliceService::InviteRedeem(7, kNoop); }, "api/custom_invite/redeem", "POST", {"order"},
       false, Headers::Stored},
      {"InviteSmallTask", [] { SliceService::InviteSmallTask(8, kNoop); }, "api/custom_invite/small_task_claim", "POST",
       {"order"}, false, Headers::Stored},
      {"InviteLargeTask", [] { SliceService::InviteLargeTask(kNoop); }, "api/custom_invite/large_task_claim", "POST",
       {}, false, Headers::Stored},
      {"InviteRedeemHistory", [] { SliceService::InviteRedeemHistory(kNoop); }, "api/custom_invite/redeem_history",
       "POST", {}, false, Headers::Stored},
      {"InviteCashHistory", [] { SliceService::InviteCashHistory(kNoop); }, "api/custom_invite/cash_history", "POST",
       {}, false, Headers::Stored},
      {"ChipsBoxClaim", [] { SliceService::ChipsBoxClaim(kNoop); }, "api/chips_box/claim", "POST", {}, false,
       Headers::Stored},
      {"ChipsBoxKey", [] { SliceService::ChipsBoxKey(kNoop); }, "api/chips_box/key", "POST", {}, false, Headers::Stored},
      {"ChipsBoxKey20", [] { SliceService::ChipsBoxKey20(kNoop); }, "api/chips_box/key20", "POST", {}, false,
       Headers::Stored},
      {"OnlineSmall", [] { SliceService::OnlineSmall(kNoop); }, "api/online/small", "POST", {}, false, Headers::Stored},
      {"TaskClaim", [] { SliceService::TaskClaim(3, 9, kNoop); }, "api/task/claim", "POST", {"order", "level"}, false,
       Headers::Stored},
      {"TaskClaimAd", [=] { SliceService::TaskClaim(3, 9, src, nid, 0.5, kNoop); }, "api/task/claim", "POST",
       Join({kAdWorthFirst, {"order", "level"}}), true, Headers::Stored},
      {"TaskRedeem", [] { SliceService::TaskRedeem(3, kNoop); }, "api/task/redeem", "POST", {"order"}, false,
       Headers::Stored},
      {"FinalTarget", [] { SliceService::FinalTarget(kNoop); }, "api/final_target/info", "POST", {}, false,
       Headers::Stored},
      {"CustomAd", [=] { SliceService::CustomAd(src, nid, 0.5, "4"); }, "api/ad/custom", "POST", Join({kAd, {"type"}}),
       true, Headers::Stored},
      {"AntiFraud", [] { SliceService::AntiFraud("ali", "tkn"); }, "api/anti/fraud", "POST", {"type", "token"}, false,
       Headers::Stored},
      {"SupportIds", [] { SliceService::SupportIds(); }, "api/support/idfa_appsflyer_id", "POST",
       {"idfa", "appsflyer_id"}, false, Headers::Stored},
  };
}

class SliceServiceTest : public ApiFixture {
 protected:
  // The AutoLogin row passes this same text as a literal, and its header is compared with kToken,
  // so the two must change together. The token is short enough that the signature equals the plain
  // digest.
  static constexpr const char* kToken = "tok_abc_def";

  // The fallback gives the calls an answer without a response set up per path. The token is stored
  // again before each test, because some tests replace it.
  void SetUp() override {
    ApiFixture::SetUp();
    server.SetFallback({200, Envelope(0)});
    StoreAuthorization(kToken);
  }

  // Clears the old records first, so front() belongs to this call. It waits for the request to
  // arrive, not for the callback. If nothing arrives, the expectation fails and an empty record is
  // returned, so the caller compares against blanks instead of reading from an empty list.
  tests_support::RecordedRequest SendOne(const std::function<void()>& call) {
    server.Clear();
    call();
    EXPECT_TRUE(PumpUntil([&] { return server.Count() >= 1; }));
    auto recs = server.Requests();
    return recs.empty() ? tests_support::RecordedRequest{} : recs.front();
  }

  void CheckEndpoint(const EndpointCase& c, bool verifying) {
    SCOPED_TRACE(std::string(c.name) + (verifying ? " (verifying)" : ""));
    const auto rec = SendOne(c.call);
    EXPECT_EQ(rec.path, std::string("/") + c.path);
    EXPECT_EQ(rec.method, c.method);
    // For Redeem that is six own names, four common ones and the signature, 11 in all; with
    // verification on, the two point names go in before the signature, making 13.
    Keys expected = Join({c.own, kCommon});
    if (c.ad && verifying) expected = Join({expected, {"verification_x", "verification_y"}});
    expected.push_back("signature");
    EXPECT_EQ(rec.ParamKeys(), expected);

    const std::string signedWith = c.headers == Headers::Stored ? kToken : "";
    switch (c.headers) {
      case Headers::Stored:
        EXPECT_EQ(rec.Header("authorization").value_or("<none>"), kToken);
        break;
      case Headers::Empty:
        EXPECT_EQ(rec.Header("authorization").value_or("<none>"), "");
        break;
      case Headers::None:
        EXPECT_FALSE(rec.Header("authorization").has_value());
        break;
    }
    EXPECT_EQ(rec.Param("signature").value_or(""), ExpectedServerDigest(signedWith, rec.params));
    EXPECT_EQ(rec.Param("udid").value_or(""), Utils::GetUUID());
    EXPECT_EQ(rec.Param("bundle_id").value_or(""), Utils::GetBundleId());
    EXPECT_EQ(rec.Param("version").value_or(""), std::to_string(Utils::GetVersionCode()));
    if (c.ad) {
      EXPECT_EQ(rec.Param("network_extra_id").value_or(""), "extra-7");
      EXPECT_EQ(rec.Param("network_click").value_or(""), "3");
      EXPECT_EQ(rec.Param("network_worth").value_or(""), "0.5");
    }
    if (c.ad && verifying) {
      // Rebuilt from the current arguments and seed after the request has gone out, so the seed
      // must not change between the sending and this check.
      wire::VerificationPoint point(wire::DeploymentSettings::Current().verificationArgs, ApiManager::verificationSeed());
      EXPECT_EQ(rec.Param("verification_x").value_or(""), std::to_string(point.X()));
      EXPECT_EQ(rec.Param("verification_y").value_or(""), std::to_string(point.Y()));
    }
  }
};

TEST_F(SliceServiceTest, EveryEndpointSendsItsParametersInOrderWithHeadersAndSignature) {
  for (const auto& c : Endpoints()) CheckEndpoint(c, false);
}

TEST_F(SliceServiceTest, AdCallsCarryTheVerificationPointOnlyWhileItIsRequired) {
  ApiManager::SetVerificationSeed(987654321);
  ASSERT_TRUE(ApiManager::NeedVerification());
  for (const auto& c : Endpoints()) CheckEndpoint(c, true);
}

TEST_F(SliceServiceTest, UpgradeCheckSignsInTheQueryString) {
  const auto rec = SendOne([] { SliceService::UpgradeCheck(kNoop); });
  EXPECT_TRUE(rec.body.empty());
  EXPECT_NE(rec.query.find("signature="), std::string::npos);
  // A raw '+' in a query is commonly decoded as a space, which would change a signed value, so
  // none may appear there.
  EXPECT_EQ(rec.query.find('+'), std::string::npos);
}

TEST_F(SliceServiceTest, CutWithAmpersandIsSignedEscapedButSentAsIs) {
  const auto rec = SendOne([] { SliceService::GamePlay(3, 1, "a&b", 0, "", kNoop); });
  EXPECT_EQ(rec.Param("cut").value_or(""), "a&b");
  // The signed text, written out: the pairs in key order, the cut as a%26b, then the key.
  const std::string text = std::string(kToken) + "bundle_id=" + *rec.Param("bundle_id") + "&cut=a%26b" +
                           "&fixed_cut=&fixed_position=0&level=3&position=1" +
                           "&timestamp=" + *rec.Param("timestamp") + "&udid=" + *rec.Param("udid") +
                           "&version=" + *rec.Param("version") + kAuthKey;
  // The pairs are sorted by name here, unlike the sending order, where level and position come
  // before cut. An empty fixed_cut still takes part as "fixed_cut=". Escaping the ampersand keeps
  // "a&b" from reading as the start of another pair.
  EXPECT_EQ(rec.Param("signature").value_or(""), wire::Digest::Sha1Hex(text));
}

TEST_F(SliceServiceTest, LongTokensWrapTheDigestTheWayTheServerChecksIt) {
  // 3 + 96 + 6 gives 105 characters, still three parts split by underscores, with 99 characters in
  // the middle one.
  const std::string token = "12_" + std::string(96, 'k') + "abc_zz";
  StoreAuthorization(token);
  const auto rec = SendOne([] { SliceService::CashInfo(kNoop); });
  EXPECT_EQ(rec.Header("authorization").value_or(""), token);
  const std::string plain = ExpectedServerDigest(token, rec.params);
  // For a token this long the signature differs from the plain digest but keeps its length. These
  // two checks alone cannot show it is right; VerifyServerSignature decides that.
  EXPECT_NE(rec.Param("signature").value_or(""), plain);
  EXPECT_EQ(rec.Param("signature")->size(), plain.size());
  wire::ParamMap received;
  for (const auto& [k, v] : rec.params) received[k] = v;
  EXPECT_TRUE(wire::RequestSigner::VerifyServerSignature(token, received, kAuthKey));
}

TEST_F(SliceServiceTest, ParameterValuesFollowTheirRules) {
  // An empty choice is sent as "1", worths of 0 and -1 both as "0", and 0.0125 keeps its four
  // decimals. Rank type 0 becomes "point" and 1 becomes "invite".
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* key;
    const char* value;
  } cases[] = {
      {"null code", [] { SliceService::WeixinLogin("", kNoop); }, "code", ""},
      {"no choice", [] { SliceService::SeckillClaim("s", "n", 1, "", kNoop); }, "choose", "1"},
      {"zero worth", [] { SliceService::LifeAd("s", "n", 0.0, kNoop); }, "network_worth", "0"},
      {"negative worth", [] { SliceService::LifeAd("s", "n", -1.0, kNoop); }, "network_worth", "0"},
      {"small worth", [] { SliceService::LifeAd("s", "n", 0.0125, kNoop); }, "network_worth", "0.0125"},
      {"rank page", [] { SliceService::GetInviteRankList(2, 0, true, kNoop); }, "page", "2"},
      {"rank point", [] { SliceService::GetInviteRankList(2, 0, true, kNoop); }, "type", "point"},
      {"rank invite", [] { SliceService::GetInviteRankList(1, 1, false, kNoop); }, "type", "invite"},
      {"rank today", [] { SliceService::GetInviteRankList(2, 0, true, kNoop); }, "is_today", "1"},
      {"rank not today", [] { SliceService::GetInviteRankList(1, 1, false, kNoop); }, "is_today", "0"},
      {"invite order", [] { SliceService::InviteRedeem(7, kNoop); }, "order", "7"},
      {"source", [] { SliceService::GuestLogin(kNoop); }, "source", Constants::isource.c_str()},
  };
  for (const auto& c : cases) {
    const auto rec = SendOne(c.call);
    // "<missing>" separates an absent parameter from an empty one, which the "null code" row
    // needs: its code must be sent, with an empty value.
    EXPECT_EQ(rec.Param(c.key).value_or("<missing>"), c.value) << c.name;
  }
}

TEST_F(SliceServiceTest, LoginWithoutStoredAuthorizationIsAGuestLoginWithoutHeaders) {
  StoreAuthorization("");
  // LocalPlayer::kAuthKey names the entry in the store and is not the signing key kAuthKey used in
  // the other tests. The entry is deleted and LocalPlayer cleared, so that no token is left in
  // either place to turn this into an automatic login.
  engine::KeyValueStore::Instance().DeleteKey(LocalPlayer::kAuthKey);
  LocalPlayer::Clear();
  auto rec = SendOne([] { SliceService::Login(kNoop); });
  EXPECT_EQ(rec.path, "/api/user/guest");
  EXPECT_FALSE(rec.Header("authorization").has_value());

  StoreAuthorization(kToken);
  rec = SendOne([] { SliceService::Login(kNoop); });
  EXPECT_EQ(rec.path, "/api/user/auto_login");
  EXPECT_EQ(rec.Header("authorization").value_or(""), kToken);
}

}  // namespace

namespace {

// What the client sends, path by path, is what the protocol page's endpoint table says: the
// method, the own parameters in order (one of the path's forms) and the point on ad calls.
TEST_F(SliceServiceTest, EveryCallMatchesTheProtocolPage) {
  const auto page = tests_support::ProtocolPage::GameEndpoints();
  // An empty table would give the closing loop nothing to check, so the test stops here with a
  // plain message.
  ASSERT_FALSE(page.empty()) << "no game-server endpoint table on the protocol page";
  std::map<std::string, const tests_support::PageEndpoint*> rows;
  // The map points into page, so page must outlive it and stay unchanged. Were a path listed
  // twice, the later row would win.
  for (const auto& row : page) rows[row.path] = &row;
  std::set<std::string> called;
  for (const auto& c : Endpoints()) {
    SCOPED_TRACE(c.name);
    const auto rec = SendOne(c.call);
    // "/api/configs" becomes "api/configs", the form the page uses. The empty case is kept apart
    // because substr(1) on an empty string throws.
    const std::string path = rec.path.empty() ? std::string() : rec.path.substr(1);
    called.insert(path);
    const auto it = rows.find(path);
    ASSERT_NE(it, rows.end()) << path << " is called but not on the page";
    EXPECT_EQ(rec.method, it->second->method);
    Keys own = rec.ParamKeys();
    // The ad form of TaskClaim sends 12 names; taking off the 4 common ones and the signature
    // leaves its 7 own. This counts on no verification seed being set, as the point would add two
    // names after the common ones.
    own.resize(own.size() - kCommon.size() - 1);  // the common parameters and the signature follow
    const auto& forms = it->second->forms;
    // A path may have several forms: api/sign/sign is called with no own parameters and with the
    // five ad ones, and either list must equal one of the page's forms in full, order included.
    EXPECT_NE(std::find(forms.begin(), forms.end(), own), forms.end()) << ::testing::PrintToString(own);
    if (c.ad) {
      EXPECT_TRUE(it->second->point) << "an ad call carries the point while one is demanded";
    }
  }
  // The opposite direction: this finds page rows that no table row reaches. Calls that share a
  // path count once in the set.
  for (const auto& row : page) EXPECT_TRUE(called.count(row.path)) << row.path << " is on the page but never called";
}

}  // namespace
