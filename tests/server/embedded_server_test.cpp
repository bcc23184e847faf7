// The embedded server's own paths: /healthz on the game port, /metrics on its own address.
#include <httplib.h>

#include "tests/server/server_fixture.h"

namespace server::testing {
namespace {

// Sends plain HTTP to a running embedded server and checks which port answers which path, and with
// what status. The first test makes a login and some refused requests, then expects the metrics
// text to count exactly those, so any request added before that read can change the expected
// numbers. The second starts a server of its own without asking for metrics.
TEST_F(ServerTest, HealthzAnswersReadsOnlyAndMetricsStayOffTheGamePort) {
  ASSERT_EQ(NewClient("device-rows")->GuestLogin().code(), 0);
  httplib::Client game("127.0.0.1", server_->port());
  httplib::Client metrics("127.0.0.1", server_->metricsPort());
  ASSERT_NE(server_->metricsPort(), server_->port());

  auto get = game.Get("/healthz");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 200);
  EXPECT_EQ(get->body, "{\"status\":\"ok\"}");
  auto head = game.Head("/healthz");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->body, "");
  // HEAD sends no body but still states the length GET would have sent.
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(get->body.size()));

  // These four refusals are the 4 expected from the counter below.
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
    httplib::Request request;
    request.method = method;
    request.path = "/healthz";
    auto refused = game.send(request);
    ASSERT_TRUE(refused) << method;
    EXPECT_EQ(refused->status, 405) << method;
    EXPECT_EQ(refused->get_header_value("Allow"), "GET, HEAD") << method;
  }
  auto posted = metrics.Post("/metrics", "", "text/plain");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 405);

  auto onGamePort = game.Get("/metrics");
  ASSERT_TRUE(onGamePort);
  EXPECT_EQ(onGamePort->status, 404);
  // A 404 may still carry a body, so that is searched for metric names too.
  EXPECT_EQ(onGamePort->body.find("lunaveo_"), std::string::npos);

  auto text = metrics.Get("/metrics");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->status, 200);
  // The game port's refusals are counted; the one on the metrics port is its own.
  EXPECT_NE(text->body.find("lunaveo_http_refused_total{kind=\"method_not_allowed\",status=\"405\"} 4"),
            std::string::npos)
      << text->body;
  EXPECT_NE(text->body.find("lunaveo_http_connections_open "), std::string::npos);
  // The newline ends the number, so a count such as 10 would not match.
  EXPECT_NE(text->body.find("lunaveo_store_rows{table=\"tokens\"} 1\n"), std::string::npos);
  auto elsewhere = metrics.Get("/healthz");
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->status, 404);
}

TEST(EmbeddedServerTest, MetricsAreServedNowhereUnlessAsked) {
  auto dir = std::filesystem::temp_directory_path() / ("lunaveo-embedded-" + std::to_string(::getpid()));
  EmbeddedServerOptions options;
  options.dataDir = dir.string();
  {
    // The inner scope destroys the server before its data directory is removed.
    EmbeddedServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    EXPECT_EQ(server.metricsPort(), 0);
    httplib::Client game("127.0.0.1", server.port());
    auto metrics = game.Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 404);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace server::testing
