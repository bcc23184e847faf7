/*
 * Tests Networking over a loopback server: how requests are written, which answers count as
 * success, and how retries and cancelling behave. Most tests pass Capture() as the handler and
 * pump frames until it has run. The list from requests() shows which requests are live: one enters
 * as soon as it is posted and leaves when it is delivered without a retry, or cancelled. The
 * NetworkingRulesTest cases call static helpers and need neither engine nor server.
 */
#include "client/net/networking.h"

#include "engine/http/http_client.h"
#include "tests/client/net/net_fixture.h"

#include <optional>
#include <set>
#include <thread>

namespace {

using tests_support::ScriptedReply;

class NetworkingTest : public NetFixture {
 protected:
  // Empty until the handler has run, so tests wait for calls to rise before they dereference it.
  std::optional<Response> last;
  int calls = 0;
  // Copies the response, so it can still be examined after the handler has returned. The count
  // exposes a double delivery, which the last response alone would hide.
  ResponseHandler Capture() {
    return [this](const Response& r) {
      ++calls;
      last = r;
    };
  }
};

// The fields go out in insertion order, zeta before alpha, and an empty value is sent rather than
// dropped. The "&" inside a value must not split it into two fields.
TEST_F(NetworkingTest, PostSendsFieldsInMapOrderAndFinishesTheRequest) {
  server.SetReply("api/a", {200, R"({"code":0})"});
  wire::ParamMap form;
  form["zeta"] = "a&b";
  form["alpha"] = "two words";
  form["mid"] = "";
  Networking::Post(server.Url("api/a"), form, std::nullopt, Capture(), 0, 1, 15);
  // The request is listed as soon as Post returns, before a frame has run.
  ASSERT_EQ(Networking::Instance()->requests().size(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
  ASSERT_TRUE(last->Successful);
  EXPECT_EQ(last->ResponseBody.value_or(""), R"({"code":0})");
  // A request that finished normally is marked Canceled too, so the flag means "no longer live",
  // not "stopped by the caller".
  EXPECT_TRUE(last->Request->Canceled);
  EXPECT_TRUE(Networking::Instance()->requests().empty());
  auto recs = server.RequestsTo("api/a");
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].method, "POST");
  EXPECT_EQ(recs[0].params, (tests_support::Pairs{{"zeta", "a&b"}, {"alpha", "two words"}, {"mid", ""}}));
  EXPECT_FALSE(recs[0].Header("authorization").has_value());
}

// An empty map and no map at all both leave the address without a query. Otherwise the keys keep
// insertion order, with a space written as %20 and a plus as %2B.
TEST_F(NetworkingTest, GetAppendsEncodedQueryOnlyWhenThereAreParameters) {
  server.SetReply("q", {200, "{}"});
  wire::ParamMap params;
  params["b"] = "x y";
  params["a"] = "1+1";
  Networking::Get(server.Url("q"), params, std::nullopt, Capture(), 0, 1, 15);
  Networking::Get(server.Url("q"), wire::ParamMap{}, std::nullopt, Capture(), 0, 1, 15);
  Networking::Get(server.Url("q"), std::nullopt, std::nullopt, Capture(), 0, 1, 15);
  ASSERT_TRUE(PumpUntil([&] { return calls == 3; }));
  auto recs = server.RequestsTo("q");
  ASSERT_EQ(recs.size(), 3u);
  // The three run side by side and may arrive in any order.
  std::multiset<std::string> queries;
  for (const auto& r : recs) queries.insert(r.query);
  // A multiset keeps both empty queries, where a set would merge them and hide a lost request.
  EXPECT_EQ(queries, (std::multiset<std::string>{"", "", "b=x%20y&a=1%2B1"}));
}

// Success needs a good status and a body that begins and ends with a bracket or brace. A body that
// fails this shape test is still handed over, but after a 500 there is none, even if the server
// sent JSON.
TEST_F(NetworkingTest, ShapeTestOfBodies) {
  struct Case {
    const char* path;
    ScriptedReply reply;
    bool successful;
    std::optional<std::string> body;
  } cases[] = {
      {"obj", {200, R"({"a":1})"}, true, R"({"a":1})"},
      {"mixed", {200, "[1}"}, true, "[1}"},
      {"blank", {200, " {}"}, false, " {}"},
      {"html", {200, "<html>hi</html>", "text/html"}, false, "<html>hi</html>"},
      {"empty", {200, ""}, false, ""},
      {"err", {500, R"({"code":1})"}, false, std::nullopt},
  };
  std::map<std::string, Response> got;
  for (const auto& c : cases) {
    server.SetReply(c.path, c.reply);
    // Answers may come in any order, so each handler carries its own path as the key.
    Networking::Get(server.Url(c.path), std::nullopt, std::nullopt,
                    [&got, path = std::string(c.path)](const Response& r) { got.emplace(path, r); }, 0, 1, 15);
  }
  ASSERT_TRUE(PumpUntil([&] { return got.size() == std::size(cases); }));
  for (const auto& c : cases) {
    const Response& r = got.at(c.path);
    EXPECT_EQ(r.Successful, c.successful) << c.path;
    EXPECT_EQ(r.ResponseBody, c.body) << c.path;
  }
}

TEST_F(NetworkingTest, RefusedConnectionFailsWithNoBody) {
  int port;
  {
    // Borrows a free port and gives it up at the closing brace, so nothing listens there when the
    // request goes out.
    tests_support::ScriptedServer closed;
    port = closed.Port();
  }
  Networking::Get("http://127.0.0.1:" + std::to_string(port) + "/x", std::nullopt, std::nullopt, Capture(), 0,
                  1, 15);
  ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
  EXPECT_FALSE(last->Successful);
  EXPECT_FALSE(last->ResponseBody.has_value());
}

// A 200 answer with a body that is not JSON uses up a retry just as the 503 does. The handler
// hears only of the third attempt: two waits of 1.5 s make the 3.0 s checked below.
TEST_F(NetworkingTest, TransportRetriesWaitTheirIntervalOnRealTime) {
  server.Enqueue("r", {503, "busy"});
  server.Enqueue("r", {200, "not json"});
  server.SetReply("r", {200, "{}"});
  const double start = Now();
  Networking::Post(server.Url("r"), std::nullopt, std::nullopt, Capture(), 2, 1.5f, 15);
  ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(last->Successful);
  EXPECT_EQ(server.RequestsTo("r").size(), 3u);
  // Two waits of 1.5 s at least; how much longer a loaded machine takes says nothing of the code.
  EXPECT_GE(Now() - start, 3.0);
}

// One retry allowed means two requests in total, then a single failed delivery. The JSON body does
// not rescue a 500.
TEST_F(NetworkingTest, RetriesRunOutIntoOneFailure) {
  server.SetReply("r", {500, "{}"});
  Networking::Post(server.Url("r"), std::nullopt, std::nullopt, Capture(), 1, 1, 15);
  ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
  StepFor(3);  // nothing more may follow
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(last->Successful);
  EXPECT_EQ(server.RequestsTo("r").size(), 2u);
  EXPECT_TRUE(Networking::Instance()->requests().empty());
}

// Automatic retries are set to 0, so the second attempt comes from the handler alone. The handler
// therefore runs twice, once per outcome.
TEST_F(NetworkingTest, RetryFromTheHandlerSendsAgainAfterTheDelay) {
  server.Enqueue("r", {500, ""});
  server.SetReply("r", {200, "{}"});
  double retriedAt = 0;
  std::vector<bool> outcomes;
  Networking::Post(server.Url("r"), std::nullopt, std::nullopt,
                   [&](const Response& r) {
                     outcomes.push_back(r.Successful);
                     if (!r.Successful) {
                       retriedAt = Now();
                       // Called while the handler is still running, which keeps the request
                       // listed. The arguments ask for no further automatic retries and a 2 s
                       // delay.
                       r.Request->Retry(0, 2);
                     }
                   },
                   0, 1, 15);
  ASSERT_TRUE(PumpUntil([&] { return outcomes.size() == 1; }));
  ASSERT_EQ(Networking::Instance()->requests().size(), 1u);  // still live while it waits
  EXPECT_FALSE(Networking::Instance()->requests()[0]->Canceled);
  ASSERT_TRUE(PumpUntil([&] { return outcomes.size() == 2; }));
  EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
  EXPECT_GE(Now() - retriedAt, 2.0);
}

TEST_F(NetworkingTest, CancelledInFlightCompletesOnTheWireButIsNeverDelivered) {
  server.SetReply("c", {200, "{}"});
  // Holding back the answer makes sure the cancel below falls while the request is in flight.
  server.Hold();
  Networking::Post(server.Url("c"), std::nullopt, std::nullopt, Capture(), 2, 1, 15);
  ASSERT_TRUE(PumpUntil([&] { return server.Count() == 1; }));
  Networking::CancelAllRequest();
  EXPECT_TRUE(Networking::Instance()->requests().empty());
  server.Release();
  // Waits for the client to drain as well as for the server to answer, so a wrong delivery has had
  // its chance before calls is checked.
  ASSERT_TRUE(PumpUntil([&] { return server.Answered() == 1 && engine::HttpClient::Instance().Pending() == 0; }));
  // Longer than the 1 s retry interval, since two retries were allowed and must not happen after
  // the cancel.
  StepFor(2);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(server.Count(), 1u);  // not retried either
}

// Post does not send within the call itself, so a cancel in the same frame still comes in time.
TEST_F(NetworkingTest, CancelledBeforeItsFirstAttemptIsNeverSent) {
  server.SetReply("c", {200, "{}"});
  Networking::Post(server.Url("c"), std::nullopt, std::nullopt, Capture(), 0, 1, 15);
  Networking::CancelAllRequest();
  StepFor(0.5);
  EXPECT_EQ(server.Count(), 0u);
  EXPECT_EQ(calls, 0);
}

// Neither put nor delete is supported, whether through Request or Proxy. The handler is not told,
// so a caller waiting for an answer would get none.
TEST_F(NetworkingTest, UnknownMethodSendsNothingAndCallsNothing) {
  server.SetReply("p", {200, "{}"});
  Networking::Request(server.BaseUrl(), "p", "put", std::nullopt, std::nullopt, Capture(), 0, 1, 15);
  Networking::Proxy(server.BaseUrl(), "p", "delete", 0, 1, 15)(std::nullopt, std::nullopt, Capture());
  StepFor(0.5);
  EXPECT_EQ(server.Count(), 0u);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Networking::Instance()->requests().size(), 0u);
}

// Proxy fixes address, method, retries and timeout once; the returned endpoint takes just
// parameters, headers and handler for each call.
TEST_F(NetworkingTest, ProxyJoinsBaseAndPathAndKeepsItsSettings) {
  server.SetReply("api/x", {200, "{}"});
  Endpoint endpoint = Networking::Proxy(server.BaseUrl(), "api/x", "post", 0, 1, 5);
  wire::ParamMap headers;
  headers["authorization"] = "tok";
  endpoint(wire::ParamMap{{"k", "v"}}, headers, Capture());
  ASSERT_EQ(Networking::Instance()->requests().size(), 1u);
  const RequestPtr request = Networking::Instance()->requests()[0];
  EXPECT_EQ(request->Url, server.Url("api/x"));
  EXPECT_EQ(request->Timeout, 5);
  // The request keeps the 5 seconds asked for. The floor of 8 is applied when the web request is
  // built from it.
  EXPECT_EQ(Networking::BuildWebRequest(*request).timeoutSeconds, 8);
  ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
  EXPECT_EQ(server.Requests().at(0).Header("authorization").value_or(""), "tok");
}

// The larger of the asked value and 8 is sent, so 0 and -3 both become 8 while 15 stays 15.
TEST(NetworkingRulesTest, TimeoutHasAFloorOfEightSeconds) {
  struct Case {
    int asked, sent;
  } cases[] = {{0, 8}, {5, 8}, {-3, 8}, {8, 8}, {15, 15}, {60, 60}};
  for (const auto& c : cases) {
    Request request("http://127.0.0.1/", "get");
    request.Timeout = c.asked;
    EXPECT_EQ(Networking::BuildWebRequest(request).timeoutSeconds, c.sent) << c.asked;
  }
}

// Letters and the marks - _ . ~ stay as they are. Other text is escaped byte by byte in UTF-8, so
// each Chinese character becomes three escapes.
TEST(NetworkingRulesTest, UrlEncodeNeverWritesPlus) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a b", "a%20b"}, {"a+b", "a%2Bb"}, {"  ", "%20%20"}, {"x-y_z.~", "x-y_z.~"},
               {"红包", "%E7%BA%A2%E5%8C%85"}, {"", ""}};
  for (const auto& c : cases) {
    const std::string encoded = Networking::UrlEncode(c.in);
    EXPECT_EQ(encoded, c.out) << c.in;
    EXPECT_EQ(encoded.find('+'), std::string::npos);
  }
}

// Looks at the first and last character without trimming or matching them, so "[}" passes and "{}
// " fails. Handlers must still expect a successful body that does not parse.
TEST(NetworkingRulesTest, LooksLikeJsonChecksOnlyTheTwoEnds) {
  EXPECT_TRUE(Networking::LooksLikeJson("{}"));
  EXPECT_TRUE(Networking::LooksLikeJson("[1,2]"));
  EXPECT_TRUE(Networking::LooksLikeJson("[}"));
  EXPECT_FALSE(Networking::LooksLikeJson(""));
  EXPECT_FALSE(Networking::LooksLikeJson(" {}"));
  EXPECT_FALSE(Networking::LooksLikeJson("{} "));
  EXPECT_FALSE(Networking::LooksLikeJson("null"));
}

TEST_F(NetworkingTest, RunAsyncRunsTheActionAwayAndTheCompletionOnTheMainThread) {
  std::thread::id actionThread, completionThread;
  bool done = false;
  Networking::RunAsync([&] { actionThread = std::this_thread::get_id(); },
                       [&] {
                         completionThread = std::this_thread::get_id();
                         done = true;
                       });
  // The completion runs inside the stepped frames on this thread, so done can be a plain bool.
  ASSERT_TRUE(PumpUntil([&] { return done; }));
  EXPECT_NE(actionThread, std::this_thread::get_id());
  EXPECT_EQ(completionThread, std::this_thread::get_id());

  bool later = false;
  // A null action is allowed, and the completion still runs, but only from a later frame. The test
  // gives it two frames.
  Networking::RunAsync(nullptr, [&] { later = true; });
  EXPECT_FALSE(later);  // never in the caller's own frame
  engine.Step(kFrame);
  engine.Step(kFrame);
  EXPECT_TRUE(later);
}

}  // namespace
