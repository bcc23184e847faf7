// The fault proxy does what the network tests rely on: each fault really happens, to the
// request it was drawn for, and the same seed draws the same faults.
#include "tests/support/fault_proxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "tests/support/scripted_server.h"

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using tests_support::FaultPlan;
using tests_support::FaultProxy;
using tests_support::ScriptedServer;

// A plain HTTP client on one connection; an empty answer means the connection failed or
// closed without one.
class Connection {
 public:
  // A failed connect is kept in a flag instead of thrown, so a test can expect a refused port.
  explicit Connection(int port) : socket_(io_) {
    boost::system::error_code ec;
    socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    connected_ = !ec;
  }
  bool connected() const { return connected_; }
  std::optional<std::string> Get(const std::string& target) {
    if (!connected_) return std::nullopt;
    // 11 is Beast's way of writing HTTP/1.1.
    http::request<http::string_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1");
    req.keep_alive(true);
    boost::system::error_code ec;
    http::write(socket_, req, ec);
    if (ec) return std::nullopt;
    http::response<http::string_body> res;
    // A read may take in more bytes than one response needs, so the buffer lives as long as the
    // connection and hands the rest to the next Get.
    http::read(socket_, buffer_, res, ec);
    if (ec) return std::nullopt;
    return res.body();
  }

 private:
  // Must stay declared before socket_, which is built from it and has to be destroyed first.
  asio::io_context io_;
  tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
  bool connected_ = false;
};

// Each call opens its own connection, which closes when the temporary is destroyed.
std::optional<std::string> GetOnce(int port, const std::string& target) { return Connection(port).Get(target); }

class FaultProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.SetFallback({200, R"({"ok":1})"});
  }
  // Limits the faults to one path, so other requests through the same proxy pass untouched and can
  // serve as a comparison.
  FaultPlan Only(const std::string& path) {
    FaultPlan plan;
    plan.seed = 5;
    plan.faultyPaths = {path};
    return plan;
  }
  ScriptedServer server;
};

TEST_F(FaultProxyTest, AHeldRequestIsOvertakenByOneOnAnotherConnection) {
  FaultPlan plan = Only("/first");
  plan.reorder = 1;
  plan.reorderWindowMs = 2000;
  FaultProxy proxy(server.Port(), plan);
  std::optional<std::string> first, second;
  // Get blocks until its answer comes, so the request to be held needs its own thread.
  std::thread early([&]() { first = GetOnce(proxy.Port(), "/first"); });
  // Gives "/first" time to reach the proxy, well inside the 2000 ms window in which it can be
  // held.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  second = GetOnce(proxy.Port(), "/second");
  // The join must come before first is read, because the other thread writes it.
  early.join();
  ASSERT_TRUE(first && second);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The order in which the server recorded the requests is the proof; the order of the answers
  // would not show it.
  EXPECT_EQ(requests[0].path, "/second");
  EXPECT_EQ(requests[1].path, "/first");
  EXPECT_EQ(proxy.Counts().reordered, 1);
}

TEST_F(FaultProxyTest, ADroppedAnswerWasStillProcessedAndADuplicateArrivesTwice) {
  FaultPlan plan = Only("/drop");
  plan.dropAnswer = 1;
  FaultProxy proxy(server.Port(), plan);
  EXPECT_FALSE(GetOnce(proxy.Port(), "/drop").has_value());
  // The client got no answer, yet the server has the request: the loss happened on the way back.
  EXPECT_EQ(server.RequestsTo("drop").size(), 1u);

  plan = Only("/twice");
  plan.duplicate = 1;
  proxy.SetPlan(plan);
  EXPECT_EQ(GetOnce(proxy.Port(), "/twice").value_or(""), R"({"ok":1})");
  // One request from "/drop" and two from "/twice" make three. The client may have its answer
  // before the second copy is recorded, hence the wait.
  ASSERT_TRUE(server.WaitForCount(3));
  EXPECT_EQ(server.RequestsTo("twice").size(), 2u);
  // The counts run on across SetPlan, so the drop made under the first plan is still there.
  EXPECT_EQ(proxy.Counts().dropped, 1);
  EXPECT_EQ(proxy.Counts().duplicated, 1);
}

TEST_F(FaultProxyTest, ConnectionsAreRefusedForAWhileAndClosedAfterOneRequestWhenAsked) {
  FaultPlan plan = Only("/refuse");
  plan.refuse = 1;
  plan.refuseMs = 300;
  plan.closeAfterOne = true;
  FaultProxy proxy(server.Port(), plan);
  Connection keep(proxy.Port());
  ASSERT_TRUE(keep.Get("/fine").has_value());
  EXPECT_FALSE(keep.Get("/fine").has_value()) << "the proxy closed the connection after one request";

  // This request is itself answered; the refusal it sets off closes the port afterwards, and the
  // short sleep leaves time for that.
  ASSERT_TRUE(GetOnce(proxy.Port(), "/refuse").has_value());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(Connection(proxy.Port()).connected());
  // Together the sleeps last 450 ms, longer than the 300 ms of refusal.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(GetOnce(proxy.Port(), "/fine").has_value()) << "the port listens again";
}

TEST_F(FaultProxyTest, ARestartHandsLaterRequestsToTheNewServer) {
  ScriptedServer restarted;
  restarted.SetFallback({200, R"({"ok":2})"});
  FaultPlan plan = Only("/api/");
  plan.restart = 1;
  plan.minRestartGap = 1;
  int restarts = 0;
  // The callback returns the port to which the proxy sends later requests. It uses restarts and
  // restarted by reference, so both are declared before the proxy and outlive it.
  FaultProxy proxy(server.Port(), plan, [&]() {
    ++restarts;
    return restarted.Port();
  });
  // The restart runs while this request travels, so either server may answer it.
  EXPECT_TRUE(GetOnce(proxy.Port(), "/api/x").has_value());
  EXPECT_EQ(restarts, 1);
  // "/later" lies outside "/api/", so it draws no restart of its own and simply shows which server
  // is now behind the proxy.
  EXPECT_EQ(GetOnce(proxy.Port(), "/later").value_or(""), R"({"ok":2})");
  EXPECT_TRUE(restarted.RequestsTo("later").size() == 1u && server.RequestsTo("later").empty());
}

TEST_F(FaultProxyTest, TheSameSeedDrawsTheSameFaults) {
  // Every call builds a new proxy, so the draws begin again from the seed. The requests go out one
  // after another, which ties each draw to the same request in every run. With no faulty paths
  // named, "/n" is still hit.
  auto pattern = [&](uint64_t seed) {
    FaultPlan plan;
    plan.seed = seed;
    plan.dropAnswer = 0.5;
    FaultProxy proxy(server.Port(), plan);
    std::string answered;
    for (int i = 0; i < 24; ++i) answered += GetOnce(proxy.Port(), "/n").has_value() ? '1' : '0';
    return answered;
  };
  const std::string a = pattern(21);
  EXPECT_EQ(pattern(21), a);
  EXPECT_NE(pattern(22), a);
  // Both signs must occur, or equal patterns could just mean that every request, or none, was
  // dropped.
  EXPECT_NE(a.find('0'), std::string::npos);
  EXPECT_NE(a.find('1'), std::string::npos);
}

}  // namespace
