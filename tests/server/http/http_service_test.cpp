#include "server/http/http_service.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace server {
namespace {

TEST(HttpServiceTest, AnswersKeepAliveRequestsWithTheHandlersResponse) {
  HttpService service;
  std::atomic<int> calls{0};
  std::string error;
  ASSERT_TRUE(service.Start("127.0.0.1", 0, 2, [&](const HttpRequest& r) {
    ++calls;
    HttpResponse response;
    response.body = r.method + " " + r.path + " " + r.query + " " + r.body + " " +
                    (r.Header("x-test") ? *r.Header("x-test") : "-");
    return response;
  }, {}, &error)) << error;
  httplib::Client client("127.0.0.1", service.port());
  client.set_keep_alive(true);
  auto post = client.Post("/api/a?x=1", {{"X-Test", "yes"}}, "k=v", "application/x-www-form-urlencoded");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->body, "POST /api/a x=1 k=v yes");
  auto get = client.Get("/b");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->body, "GET /b   -");
  EXPECT_EQ(calls.load(), 2);
  service.Stop();
  EXPECT_FALSE(service.running());
}

TEST(HttpServiceTest, BodyOverTheLimitIsRefusedAndAThrowingHandlerAnswers500) {
  HttpService service;
  HttpLimits limits;
  limits.maxBodyBytes = 1024;
  std::string error;
  ASSERT_TRUE(service.Start("127.0.0.1", 0, 1, [](const HttpRequest& r) -> HttpResponse {
    if (r.path == "/throw") throw std::runtime_error("boom");
    return {};
  }, limits, &error)) << error;
  httplib::Client client("127.0.0.1", service.port());
  auto big = client.Post("/x", std::string(4096, 'a'), "text/plain");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  auto thrown = client.Post("/throw", "", "text/plain");
  ASSERT_TRUE(thrown);
  EXPECT_EQ(thrown->status, 500);
}

TEST(HttpServiceTest, StopWaitsForTheRequestBeingHandledAndAnswersIt) {
  HttpService service;
  std::promise<void> entered, release;
  auto released = release.get_future().share();
  std::string error;
  ASSERT_TRUE(service.Start("127.0.0.1", 0, 2, [&](const HttpRequest&) {
    entered.set_value();
    released.wait();
    HttpResponse response;
    response.body = "done";
    return response;
  }, {}, &error)) << error;
  auto port = service.port();
  auto answer = std::async(std::launch::async, [port] {
    httplib::Client client("127.0.0.1", port);
    auto result = client.Post("/slow", "", "text/plain");
    return result ? result->body : std::string("no answer");
  });
  entered.get_future().wait();
  auto stopped = std::async(std::launch::async, [&] { service.Stop(); });
  // Stop must not finish while the handler still runs.
  EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  release.set_value();
  stopped.wait();
  EXPECT_EQ(answer.get(), "done");
  // And nothing is accepted after the stop.
  httplib::Client late("127.0.0.1", port);
  EXPECT_FALSE(late.Get("/"));
}

TEST(HttpServiceTest, BusyPortIsReportedNotThrown) {
  HttpService first, second;
  std::string error;
  ASSERT_TRUE(first.Start("127.0.0.1", 0, 1, [](const HttpRequest&) { return HttpResponse{}; }, {}, &error));
  EXPECT_FALSE(second.Start("127.0.0.1", first.port(), 1, [](const HttpRequest&) { return HttpResponse{}; }, {}, &error));
  EXPECT_NE(error.find("cannot listen"), std::string::npos);
}

// Asynchronous handlers: requests parked on a worker thread hold no I/O thread, so one I/O
// thread serves a second request while the first waits.
TEST(HttpServiceTest, AsyncRepliesComeFromAnotherThreadWithoutHoldingTheIoThread) {
  HttpService service;
  std::mutex mutex;
  std::deque<std::pair<std::string, HttpReply>> parked;
  std::string error;
  ASSERT_TRUE(service.Start("127.0.0.1", 0, 1, HttpService::AsyncHandler([&](const HttpRequest& r, HttpReply reply) {
    if (r.path == "/now") {
      HttpResponse response;
      response.body = "now";
      return reply(std::move(response));
    }
    std::lock_guard lock(mutex);
    parked.emplace_back(r.body, std::move(reply));
  }), {}, &error)) << error;
  auto port = service.port();
  auto slow = std::async(std::launch::async, [port] {
    httplib::Client client("127.0.0.1", port);
    auto result = client.Post("/later", "payload", "text/plain");
    return result ? result->body : std::string("no answer");
  });
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard lock(mutex);
      if (!parked.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  httplib::Client client("127.0.0.1", port);
  auto quick = client.Get("/now");
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->body, "now");
  std::pair<std::string, HttpReply> waiting{"", HttpReply([](HttpResponse) {})};
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(parked.size(), 1u);
    waiting = std::move(parked.front());
    parked.pop_front();
  }
  std::thread worker([&] {
    HttpResponse first, second;
    first.body = "answered " + waiting.first;
    second.body = "too late";
    waiting.second(std::move(first));
    waiting.second(std::move(second));  // only the first answer counts
  });
  worker.join();
  EXPECT_EQ(slow.get(), "answered payload");
}

TEST(HttpServiceTest, AReplyDroppedUnansweredGives500) {
  HttpService service;
  std::string error;
  ASSERT_TRUE(service.Start("127.0.0.1", 0, 1, HttpService::AsyncHandler([](const HttpRequest&, HttpReply) {}),
                            {}, &error)) << error;
  httplib::Client client("127.0.0.1", service.port());
  auto result = client.Get("/forgotten");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 500);
}

}  // namespace
}  // namespace server
