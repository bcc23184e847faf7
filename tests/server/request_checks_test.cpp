// Every check of the request pipeline refuses bad input with its code and stores nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "server/accounts.h"

#include "tests/server/server_fixture.h"

namespace server::testing {
namespace {

// Sends faulty requests to a running server and checks the refusal, by result code or HTTP status,
// and in most tests that the player's stored state did not move. Setup logs a guest in and starts
// a game, so a report is refused for the fault under test and not for a missing login. Tests take
// a snapshot from the database, send through the shared client, then compare a second snapshot.
// Requests edited after signing must be signed again unless the broken signature is the point. The
// server's clock is the fixture's now, which tests move forward.
class RequestChecksTest : public ServerTest {
 protected:
  // The base setup comes first because the client needs the running server. A fatal failure here
  // makes GoogleTest skip the test body, so tests may rely on client and userId being set.
  void SetUp() override {
    ServerTest::SetUp();
    client = NewClient("device-checks");
    auto login = client->GuestLogin().As<LoginBean>();
    ASSERT_TRUE(login && login->data);
    userId = login->data->user_id;
    ASSERT_EQ(client->Call("api/game/start").code(), 0);
  }

  // What a refused request must leave untouched.
  struct Snapshot {
    std::int64_t version = 0;
    std::int64_t chips = 0;
    std::size_t ledgerRows = 0;
    // The defaulted comparison covers all three members, so a change in any one of them fails the
    // check.
    bool operator==(const Snapshot&) const = default;
  };
  // Reads the database directly instead of asking the server, so taking a snapshot sends no
  // request of its own. The player must already exist, since the loaded row is dereferenced
  // unchecked.
  Snapshot Take() {
    auto row = db().LoadPlayer(userId);
    return {row->version, row->chips, db().Ledger(userId).size()};
  }

  // Builds the parameters of a level report, varying only the position and the cut text. Values
  // are plain strings, so cases can pass malformed numbers or maps through it.
  static wire::ParamMap Report(const std::string& position, const std::string& cut) {
    return {{"level", "1"}, {"position", position}, {"cut", cut}, {"fixed_position", "0"}, {"fixed_cut", "{}"}};
  }

  std::unique_ptr<TestClient> client;
  std::int64_t userId = 0;
};

struct RefusalCase {
  const char* name;
  int code;
  // The cases' lambdas capture the test's locals by reference, so they must run while that test
  // body is still active, as the loop below does.
  std::function<Reply(RequestChecksTest&, TestClient&)> send;
};

TEST_F(RequestChecksTest, BadRequestsAreRefusedWithTheirCodeAndStoreNothing) {
  const std::string playPath = "api/game/play";
  const RefusalCase cases[] = {
      {"signature altered", 1001,
       [&](auto&, TestClient& c) {
         // The edit hook runs after signing, which is why the signature is already there to alter.
         // Flipping the lowest bit changes one character and keeps the length: 'a' (0x61) becomes
         // '`' (0x60).
         return c.Call(playPath, Report("1", "{}"), [](wire::ParamMap& p) { p["signature"][0] ^= 1; });
       }},
      {"signed value changed after signing", 1001,
       [&](auto&, TestClient& c) {
         return c.Call(playPath, Report("1", "{}"), [](wire::ParamMap& p) { p["position"] = "2"; });
       }},
      {"unsigned field added", 1001,
       [&](auto&, TestClient& c) {
         // This key is added after signing, so the answer is the signature code 1001. The next
         // case adds its extra key before signing and gets 1002 instead.
         return c.Call("api/packet/normal", TestClient::AdParams("0.1"),
                       [](wire::ParamMap& p) { p["verification_x"] = "1"; });
       }},
      {"field unknown to the path", 1002,
       [&](auto&, TestClient& c) {
         auto params = Report("1", "{}");
         params["bonus"] = "1";
         return c.Call(playPath, params);
       }},
      {"signed field missing", 1002,
       [&](auto&, TestClient& c) {
         // Removing a signed field also spoils the signature, yet 1002 is expected: a missing
         // field has to be reported ahead of a signature mismatch.
         return c.Call(playPath, Report("1", "{}"), [](wire::ParamMap& p) { p.erase("version"); });
       }},
      {"own parameter missing", 1002,
       [&](auto&, TestClient& c) {
         // Erased before signing, so the signature matches what is sent and only the absent
         // parameter is left to refuse.
         auto params = Report("1", "{}");
         params.erase("cut");
         return c.Call(playPath, params);
       }},
      {"no signature at all", 1002,
       [&](auto&, TestClient& c) { return c.Call(playPath, Report("1", "{}"), nullptr, false); }},
      {"unknown token", 1099,
       [&](auto&, TestClient& c) {
         // A separate client leaves the shared one's token alone. The token has the usual three
         // sections but was not issued by the server, so it must be refused as unknown, not as
         // expired.
         TestClient stranger(server_->port(), "device-checks", [&] { return now.load(); });
         stranger.authorization = "lv_" + std::string(128, 'a') + "_1";
         return stranger.Call(playPath, Report("1", "{}"));
       }},
      {"no token", 1099,
       [&](auto&, TestClient& c) {
         TestClient stranger(server_->port(), "device-checks", [&] { return now.load(); });
         return stranger.Call(playPath, Report("1", "{}"));
       }},
      {"timestamp a day and more old", 1003,
       [&](auto&, TestClient& c) {
         return c.Call(playPath, Report("1", "{}"), [&](wire::ParamMap& p) {
           // One second past the 86400 the window allows. The request is signed again after the
           // edit; otherwise the stale signature could be refused with 1001 before the timestamp
           // counted.
           p["timestamp"] = std::to_string(now.load() - 86401);
           wire::RequestSigner::ServerSignature(c.authorization, p, TestClient::settings().authKey);
         });
       }},
      {"timestamp not a number", 1002,
       [&](auto&, TestClient& c) {
         return c.Call(playPath, Report("1", "{}"), [&](wire::ParamMap& p) {
           p["timestamp"] = "soon";
           wire::RequestSigner::ServerSignature(c.authorization, p, TestClient::settings().authKey);
         });
       }},
      {"position not a number", 1002, [&](auto&, TestClient& c) { return c.Call(playPath, Report("x1", "{}")); }},
      {"position beyond the level", 1012, [&](auto&, TestClient& c) { return c.Call(playPath, Report("99", "{}")); }},
      {"cut of a position beyond the level", 1012,
       [&](auto&, TestClient& c) { return c.Call(playPath, Report("1", R"({"99":{"1009":1}})")); }},
      {"more cuts than the group holds", 1012,
       [&](auto&, TestClient& c) { return c.Call(playPath, Report("1", R"({"1":{"1009":500}})")); }},
      {"cut text not a map", 1002, [&](auto&, TestClient& c) { return c.Call(playPath, Report("1", "[1,2]")); }},
      {"negative cut count", 1002,
       [&](auto&, TestClient& c) { return c.Call(playPath, Report("1", R"({"1":{"1009":-1}})")); }},
      {"parameter over its size", 1002,
       [&](auto&, TestClient& c) { return c.Call(playPath, Report("1", std::string(20000, ' '))); }},
      {"worth out of range", 1002,
       [&](auto&, TestClient& c) { return c.Call("api/packet/normal", TestClient::AdParams("1e9")); }},
      {"worth not a number", 1002,
       [&](auto&, TestClient& c) { return c.Call("api/packet/normal", TestClient::AdParams("nan")); }},
      {"repeated key", 1002,
       [&](auto&, TestClient& c) {
         // A map cannot hold the same key twice, so the form is signed and encoded by hand and a
         // second position is appended to the text. Send passes that body on as given, where Call
         // would build its own.
         wire::ParamMap params = Report("1", "{}");
         wire::RequestSigner::AddServerCommonParams(params, "com.lunaveo.game", now.load(), 100, c.udid());
         wire::RequestSigner::ServerSignature(c.authorization, params, TestClient::settings().authKey);
         return c.Send(playPath, wire::UrlCodec::EncodeForm(params) + "&position=2",
                       {{"authorization", c.authorization}});
       }},
      {"activity switched off", 1005, [&](auto&, TestClient& c) { return c.Call("api/custom_seckill/info"); }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Taken anew for each case, so a failure points at the case named in the trace.
    Snapshot before = Take();
    Reply reply = test.send(*this, *client);
    // These refusals are ordinary HTTP answers; the reason is in the body's code, not in the
    // status.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.code(), test.code);
    auto bean = reply.As<EmptyBean>();
    ASSERT_TRUE(bean);
    // Even a refusal carries the server's time, while its data stays empty.
    EXPECT_EQ(bean->time, now.load());
    EXPECT_FALSE(bean->data);
    EXPECT_EQ(Take(), before);
  }
  // The same client still plays: the refusals left no half-applied state behind.
  EXPECT_EQ(client->Call(playPath, Report("1", R"({"1":{}})")).code(), 0);
}

// The window holds on both sides of the server's clock: a request dated ahead could otherwise
// be replayed after its remembered answer was purged.
TEST_F(RequestChecksTest, TimestampWindowHoldsOnBothSidesOfTheServerClock) {
  struct Case {
    std::int64_t offset;
    int code;
  };
  // Both ends are inclusive: 86400 seconds either way is accepted and 86401 is refused.
  const Case cases[] = {{-86401, 1003}, {86401, 1003}, {-86400, 0}, {86400, 0}, {7 * 86400, 1003}};
  for (const Case& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset));
    // The comparison holds for the accepted offsets too, because reading the configs changes
    // nothing the snapshot covers.
    Snapshot before = Take();
    Reply reply = client->Call("api/configs", {}, [&](wire::ParamMap& p) {
      p["timestamp"] = std::to_string(now.load() + c.offset);
      wire::RequestSigner::ServerSignature(client->authorization, p, TestClient::settings().authKey);
    });
    EXPECT_EQ(reply.code(), c.code);
    EXPECT_EQ(Take(), before);
  }
  // A level report dated a day ahead pays nothing.
  Snapshot before = Take();
  // The report is signed after its timestamp is changed, so 1003 comes from the date and not from
  // the signature.
  EXPECT_EQ(client->Call("api/game/play", Report("1", R"({"1":{"1002":1}})"), [&](wire::ParamMap& p) {
              p["timestamp"] = std::to_string(now.load() + 86401);
              wire::RequestSigner::ServerSignature(client->authorization, p, TestClient::settings().authKey);
            }).code(),
            1003);
  EXPECT_EQ(Take(), before);
}

TEST_F(RequestChecksTest, ExpiredTokenIsRefusedWith1100) {
  now += 31 * 86400;  // tokens live 30 days in the development rules
  Snapshot before = Take();
  // 1100 tells an expired token apart from one the server does not know, which gets 1099.
  EXPECT_EQ(client->Call("api/game/start").code(), 1100);
  EXPECT_EQ(Take(), before);
  // Logging in again gives a fresh token.
  EXPECT_EQ(client->GuestLogin().code(), 0);
  // The old token would still be refused, so success here shows that the client has taken over the
  // new one.
  EXPECT_EQ(client->Call("api/configs").code(), 0);
}

TEST_F(RequestChecksTest, TokensHaveThreeSectionsAndOnlyTheirHashIsStored) {
  const std::string& token = client->authorization;
  // Searching from both ends finds the outer underscores; if they were the same one, there would
  // be fewer than three sections. For "lv_abc_7" they are at 2 and 6, so the middle starts at 3
  // and is 6 - 2 - 1 = 3 characters long: "abc".
  auto first = token.find('_'), second = token.rfind('_');
  ASSERT_NE(first, second);
  const std::string middle = token.substr(first + 1, second - first - 1);
  EXPECT_GT(middle.size(), 80u);  // every authorized signature is wrapped
  EXPECT_EQ(token.substr(second + 1), std::to_string(userId));
  EXPECT_TRUE(db().FindToken(Sha256Hex(token)));
  // No table holds the token itself (the login memo holds a marker in its place).
  for (const auto& path : {"lunaveo-server.db", "lunaveo-server.db-wal"}) {
    // The raw bytes are searched, so a copy in any table would show. The write-ahead log is read
    // as well, because SQLite can hold recent writes there before they reach the main file.
    std::ifstream file(dataDir_ / path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(middle), std::string::npos) << path;
  }
}

TEST_F(RequestChecksTest, NamesAndValuesThatAreNotUtf8AreRefusedWith1002OnEveryPath) {
  const char* gamePaths[] = {
      "api/user/guest", "api/user/weixin", "api/user/auto_login", "api/user/auto_login_passday", "api/configs",
      "api/life/ad", "api/game/start", "api/game/play", "api/game/auto_ad", "api/game/auto_free",
      "api/packet/large", "api/packet/normal", "api/game/end_ad", "api/rp_score/claim",
      "api/rp_offline/claim_no_ad", "api/rp_offline/claim_ad", "api/ad/custom", "api/anti/fraud",
      "api/support/idfa_appsflyer_id", "api/sign/sign", "api/cash/apply"};
  // A Latin-1 letter, a stray continuation byte, an overlong "/", a surrogate, past U+10FFFF.
  const char* notText[] = {"caf\xE9", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
  // One snapshot spans all the refusals up to the upgrade check, so a single stored change among
  // them fails the comparison at the end.
  const Snapshot before = Take();
  auto expect1002 = [](const Reply& reply, const std::string& what) {
    EXPECT_EQ(reply.status, 200) << what;
    EXPECT_EQ(reply.code(), 1002) << what << ": " << reply.body;
  };
  for (const char* path : gamePaths) {
    for (const char* bad : notText) {
      // The bad bytes are percent-encoded for the failure message, which keeps it readable.
      const std::string what = std::string(path) + " " + wire::UrlCodec::Encode(bad);
      expect1002(client->Call(path, {{std::string("name_") + bad, "1"}}), what + " as a name");
      expect1002(client->Call(path, {{"udid", std::string("device-checks") + bad}}), what + " as a value");
    }
  }
  // Text that needs escaping in the answer is echoed as text.
  for (const char* path : {"api/configs", "api/user/guest"}) {
    // These characters are valid UTF-8, so this name is refused for being unknown to the path, not
    // for its encoding.
    expect1002(client->Call(path, {{"name\x01\"\\\n", "1"}}), std::string(path) + " control characters");
  }
  // The upgrade check reads its query string.
  wire::ParamMap query = {{"udid", "caf\xE9"}};
  wire::RequestSigner::AddServerCommonParams(query, "com.lunaveo.game", now.load(), 100, "device-checks");
  // Signed with the same authorization value that the header below carries, so the two agree.
  wire::RequestSigner::ServerSignature("", query, TestClient::settings().authKey);
  auto upgrade = client->http().Get(("/api/upgrade/check?" + wire::UrlCodec::EncodeForm(query)).c_str(),
                                    httplib::Headers{{"authorization", ""}});
  ASSERT_TRUE(upgrade);
  expect1002({upgrade->status, upgrade->body}, "api/upgrade/check");
  EXPECT_EQ(Take(), before);
  // This is the device id the first bad value produced above, "device-checks" followed by the
  // Latin-1 bytes; no player may have been created for it.
  EXPECT_FALSE(db().FindPlayerByDevice("device-checkscaf\xE9"));

  // Text that is UTF-8, Chinese included, is taken as it is.
  auto login = TestClient::LoginParams();
  login["device_info"] = "小米 14";
  EXPECT_EQ(client->Call("api/user/guest", login).code(), 0);
  // The explicit length counts 3 + 1 + 6 = 10 characters. Without it the string would end at the
  // zero byte and hold only "nul".
  login["device_info"] = std::string("nul\0inside", 10);  // U+0000 is text as well
  now += 1;
  EXPECT_EQ(client->Call("api/user/guest", login).code(), 0);

  // The report server checks the same before it reads a name.
  const char* reportPaths[] = {"api/device", "api/login", "api/ab_test_tag", "api/ad_worth", "api/ad_click", "api/ad_show"};
  const auto& settings = TestClient::settings();
  for (const char* path : reportPaths) {
    for (bool asName : {true, false}) {
      // Either the name or the value is bad, not both, so each check is exercised alone. 0xFF
      // cannot occur in UTF-8, and 0xE9 opens a three-byte sequence that is not continued here.
      wire::ParamMap report;
      if (asName) report["af_\xFF"] = "1";
      else report["af_id"] = "af-\xE9";
      wire::RequestSigner::AddReportCommonParams(report, "com.lunaveo.game", now.load(), 100, "Ab3dE9");
      // Signing comes last so that it covers the common parameters; the request is then refused
      // for its text and not for its signature.
      wire::RequestSigner::ReportSignature(report, settings.attributionAppKey, settings.attributionSecretKey);
      auto answer = client->http().Post((std::string("/report/") + path).c_str(), wire::UrlCodec::EncodeForm(report),
                                        "application/x-www-form-urlencoded");
      ASSERT_TRUE(answer);
      expect1002({answer->status, answer->body}, std::string("report ") + path + (asName ? " name" : " value"));
    }
  }
}

TEST_F(RequestChecksTest, OversizedBodyIsRefusedBeforeItIsRead) {
  // The body is 4 + 102400 = 102404 bytes. Unlike the 20000-character parameter above, which gets
  // status 200 with code 1002, this one is turned away by HTTP status alone, so it needs no
  // signature.
  std::string body = "cut=" + std::string(100 * 1024, 'a');
  Reply reply = client->Send("api/game/play", body, {{"authorization", client->authorization}});
  EXPECT_EQ(reply.status, 413);
}

TEST_F(RequestChecksTest, UnknownPathAndWrongMethod) {
  // Routing errors also show as HTTP statuses: 404 for a path that does not exist, 405 for a known
  // path asked with the wrong method.
  EXPECT_EQ(client->Call("api/nothing/here").status, 404);
  auto get = client->http().Get("/api/game/play");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
}

}  // namespace
}  // namespace server::testing
