/*
 * Runs the HTTP service in-process or in a forked child and drives it over real loopback sockets,
 * checking what comes back on the wire as well as its counters and log lines. Each test starts its
 * service on port 0, so the system picks a free port, and reads the real one back with port().
 * Ordinary traffic goes through httplib. Malformed, pipelined, partial or silent traffic goes
 * through a raw socket that sends bytes exactly as given and reads until the server closes. Tests
 * that need a request held open block or park it in the handler and release it by hand, so what
 * matters there is the order of enter, stop and release.
 */
#include "server/http/http_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

namespace server {
namespace {

// A raw loopback connection, for requests no well-behaved client library would send.
class RawConnection {
 public:
  // A failed connect is only recorded, so callers that need the connection check connected().
  // Success means that the kernel finished the handshake. The server may not have accepted the
  // connection yet, which the connection-limit tests rely on.
  explicit RawConnection(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() { close(fd_); }
  // The object owns the descriptor and closes it in the destructor, so a copy would close the same
  // number twice, possibly after it had been reused for another socket.
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  // True only if the kernel took every byte. MSG_NOSIGNAL turns a write to a connection the server
  // has closed into a false result, where SIGPIPE would otherwise end the whole test process.
  bool Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything the server sends until it closes; stops early after `wait` without a byte.
  // *closed tells whether the server closed (as opposed to the wait running out).
  std::string ReadUntilClosed(std::chrono::milliseconds wait = std::chrono::seconds(3), bool* closed = nullptr) {
    std::string all;
    if (closed) *closed = false;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // The wait applies to each gap between bytes and starts again after every chunk, so the
      // total time has no bound while data keeps coming. A poll error ends the read the same way
      // as the wait running out, with *closed left false.
      if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return all;
      char chunk[4096];
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      // Zero is an orderly close and a negative result an error such as a reset. Both count as
      // closed, and the bytes received before are still returned.
      if (n <= 0) {
        if (closed) *closed = true;
        return all;
      }
      all.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Gives 0 for an empty or foreign answer, which tests use to assert that no response came at all.
// The prefix "HTTP/1.1 " is nine characters long, so "HTTP/1.1 413 ..." is parsed from "413".
int StatusOf(const std::string& response) {
  if (response.rfind("HTTP/1.1 ", 0) != 0) return 0;
  return std::atoi(response.c_str() + 9);
}

// Sends log lines to a string for the test's length.
class CapturedLog {
 public:
  // The previous logger is saved in the initializer list, before the default is replaced, so that
  // the destructor can put it back. Tests declare this object ahead of the service, so it is
  // destroyed after the service and the stream outlives it.
  CapturedLog() : previous_(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text_, true);
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("captured", sink));
  }
  ~CapturedLog() { spdlog::set_default_logger(previous_); }
  std::string text() {
    spdlog::default_logger()->flush();
    return text_.str();
  }
  std::size_t Count(const std::string& needle) {
    std::string all = text();
    std::size_t n = 0;
    // The search resumes one character after each match's start, so overlapping matches count
    // separately.
    for (auto at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++n;
    return n;
  }

 private:
  std::ostringstream text_;
  std::shared_ptr<spdlog::logger> previous_;
};

// The body is preceded by a space even when it is empty, so a GET of /ok echoes as "GET /ok " with
// a trailing space, and the expected strings below include it. The query is left out.
HttpService::Handler EchoHandler() {
  return [](const HttpRequest& r) {
    HttpResponse response;
    response.body = r.method + " " + r.path + " " + r.body;
    return response;
  };
}


TEST(HttpServiceTest, AnswersKeepAliveRequestsWithTheHandlersResponse) {
  HttpService service;
  std::atomic<int> calls{0};
  std::string error;
  ASSERT_TRUE(service.Start("127.0.0.1", 0, 2, [&](const HttpRequest& r) {
    ++calls;
    HttpResponse response;
    // The header is sent as X-Test and looked up as x-test, so this also checks that the case of
    // the name does not matter. A missing header shows as "-".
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
  // Three spaces stand between path and dash: one after the path, one after the empty query and
  // one after the empty body.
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
  // The return type has to be spelled out, because a lambda's type cannot be deduced from "return
  // {}". For any path but /throw the handler would answer with a default response, so the 413
  // below must come from the service's own check of 4096 bytes against the limit of 1024.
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
    // A promise can be set only once and a second set_value throws, so this handler works for
    // exactly one request.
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
  // Waiting for the handler to be entered guarantees that Stop begins with a request in progress.
  // Without it Stop could win the race and the client would get no answer.
  entered.get_future().wait();
  auto stopped = std::async(std::launch::async, [&] { service.Stop(); });
  // Stop must not finish while the handler still runs.
  EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  // The release has to come before stopped.wait(): Stop is waiting for the handler and the handler
  // for this promise, so the other order would hang.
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
  // The first service must still be running here, since it is what holds the port. Both calls
  // share one error string, and the check below reads what the second left in it.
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
    // This path is answered inside the handler call itself, while every other path only stores its
    // reply and returns. That shows both ways of using an asynchronous handler on the single I/O
    // thread.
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
  // Waits up to about one second (500 times 2 ms) until /later is parked. If /now were sent before
  // that, it could be served first and would prove nothing about the I/O thread being free.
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
    // The reply is moved out under the lock and called later without it, from a thread that is
    // neither the I/O thread nor the one that received the request.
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

// A stop that finds every request parked with an asynchronous handler: with the acceptor
// closed the I/O threads have nothing of their own to wait for, yet they must still be there to
// write the answers that come afterwards.
TEST(HttpServiceTest, StopAnswersRequestsParkedWithAnAsyncHandlerWhenNothingElseIsPending) {
  HttpService service;
  std::mutex mutex;
  std::vector<HttpReply> parked;
  std::string error;
  ASSERT_TRUE(service.Start("127.0.0.1", 0, 2, HttpService::AsyncHandler([&](const HttpRequest&, HttpReply reply) {
    std::lock_guard lock(mutex);
    parked.push_back(std::move(reply));
  }), {}, &error)) << error;
  auto port = service.port();
  auto answer = std::async(std::launch::async, [port] {
    httplib::Client client("127.0.0.1", port);
    // The client has to outlast the wait for parking, up to about 5 s (2500 times 2 ms), and the
    // 300 ms pause after it, so its read time-out is set well above both.
    client.set_read_timeout(std::chrono::seconds(20));
    auto result = client.Post("/parked", "", "text/plain");
    return result ? result->body : std::string("no answer");
  });
  for (int i = 0; i < 2500; ++i) {
    {
      std::lock_guard lock(mutex);
      if (!parked.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  auto stopped = std::async(std::launch::async, [&] { service.Stop(); });
  // Long enough for I/O threads without work to have returned.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(parked.size(), 1u);
    HttpResponse response;
    response.body = "stored and answered";
    // Called on the test's thread while Stop is still blocked in the other one. Stop can return
    // only once this answer has been given, so it must come before stopped.wait().
    parked.front()(std::move(response));
  }
  stopped.wait();
  EXPECT_EQ(answer.get(), "stored and answered");
}

TEST(HttpServiceTest, AReplyDroppedUnansweredGives500) {
  HttpService service;
  std::string error;
  // The handler takes its reply by value and returns without calling it, so the reply is destroyed
  // there. That alone must produce an answer, or the client would wait until its own time-out.
  ASSERT_TRUE(service.Start("127.0.0.1", 0, 1, HttpService::AsyncHandler([](const HttpRequest&, HttpReply) {}),
                            {}, &error)) << error;
  httplib::Client client("127.0.0.1", service.port());
  auto result = client.Get("/forgotten");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 500);
}


// One bad request with the status it must get and the counter it must raise. Several cases share a
// kind, so a counter's value depends on all the cases run before.
struct MalformedCase {
  const char* name;
  std::string request;
  int status;
  HttpStats::Refusal kind;
};

// Each malformed request gets its status and a closed connection, is counted by kind, and
// the first of each kind writes one log line however often it comes.
TEST(HttpServiceTest, MalformedRequestsAreAnsweredWithTheirStatusCountedAndLoggedOnce) {
  CapturedLog log;
  HttpService service;
  HttpLimits limits;
  limits.maxBodyBytes = 1024;
  limits.maxHeaderBytes = 2048;
  std::string error;
  ASSERT_TRUE(service.Start("127.0.0.1", 0, 2, EchoHandler(), limits, &error)) << error;
  // Ends after the Host line without the blank line that closes a header, so each case can append
  // its own fields and body.
  const std::string post = "POST /p HTTP/1.1\r\nHost: a\r\n";
  // The control-byte literal is split before "b" because \x01b would be read as a single hex
  // escape. The overflowing chunk size is 16 to the power 16, that is 2^64, one more than 64 bits
  // can hold. The chunk size 800 is hexadecimal for 2048 bytes, twice the body limit of 1024.
  const std::vector<MalformedCase> cases = {
      {"field without colon", "GET / HTTP/1.1\r\nHost: a\r\nNo colon here\r\n\r\n", 400, HttpStats::kHeaderSyntax},
      {"space before colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", 400, HttpStats::kHeaderSyntax},
      {"control byte in value", std::string("GET / HTTP/1.1\r\nHost: a\r\nX: a\x01") + "b\r\n\r\n", 400,
       HttpStats::kHeaderSyntax},
      {"bare LF line ending", "GET / HTTP/1.1\r\nHost: a\nX: b\r\n\r\n", 400, HttpStats::kHeaderSyntax},
      {"bad method token", "G(T / HTTP/1.1\r\nHost: a\r\n\r\n", 400, HttpStats::kRequestLine},
      {"no version", "GET /\r\nHost: a\r\n\r\n", 400, HttpStats::kRequestLine},
      {"garbage version", "GET / HTTQ/1.1\r\nHost: a\r\n\r\n", 400, HttpStats::kVersion},
      {"HTTP/2.0", "GET / HTTP/2.0\r\nHost: a\r\n\r\n", 505, HttpStats::kUnsupportedVersion},
      {"HTTP/0.9", "GET / HTTP/0.9\r\nHost: a\r\n\r\n", 505, HttpStats::kUnsupportedVersion},
      {"no Host in 1.1", "GET / HTTP/1.1\r\n\r\n", 400, HttpStats::kHost},
      {"two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400, HttpStats::kHost},
      {"conflicting lengths", post + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400,
       HttpStats::kContentLength},
      {"negative length", post + "Content-Length: -1\r\n\r\n", 400, HttpStats::kContentLength},
      {"length not a number", post + "Content-Length: 1x\r\n\r\nab", 400, HttpStats::kContentLength},
      {"length after chunked", post + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 400,
       HttpStats::kContentLength},
      {"chunked after length", post + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 400,
       HttpStats::kTransferEncoding},
      {"chunked twice", post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400,
       HttpStats::kTransferEncoding},
      {"coding other than chunked", post + "Transfer-Encoding: gzip\r\n\r\nabc", 400, HttpStats::kTransferEncoding},
      {"chunked not last", post + "Transfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n", 400,
       HttpStats::kTransferEncoding},
      {"chunk size not hex", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n", 400, HttpStats::kChunk},
      {"chunk size overflowing", post + "Transfer-Encoding: chunked\r\n\r\n10000000000000000\r\nabc\r\n0\r\n\r\n", 400,
       HttpStats::kChunk},
      {"header over the limit", "GET / HTTP/1.1\r\nHost: a\r\nX-Big: " + std::string(4096, 'x') + "\r\n\r\n", 431,
       HttpStats::kHeaderTooLarge},
      {"length over the limit", post + "Content-Length: 100000\r\n\r\n" + std::string(2048, 'a'), 413,
       HttpStats::kBodyTooLarge},
      {"chunks over the limit", post + "Transfer-Encoding: chunked\r\n\r\n800\r\n" + std::string(2048, 'a') + "\r\n0\r\n\r\n",
       413, HttpStats::kBodyTooLarge},
  };
  // Running totals by kind, kept over all cases and both rounds, so the counter can be compared
  // after every single request and a refusal booked under the wrong kind shows at once.
  std::array<std::uint64_t, HttpStats::kRefusalCount> expected{};
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      RawConnection connection(service.port());
      ASSERT_TRUE(connection.connected());
      ASSERT_TRUE(connection.Send(c.request)) << c.name;
      bool closed = false;
      std::string response = connection.ReadUntilClosed(std::chrono::seconds(3), &closed);
      EXPECT_EQ(StatusOf(response), c.status) << c.name << "\n" << response;
      EXPECT_NE(response.find("Connection: close"), std::string::npos) << c.name;
      EXPECT_TRUE(closed) << c.name;
      ++expected[c.kind];
      EXPECT_EQ(service.stats().refused(c.kind), expected[c.kind]) << c.name;
    }
  }
  for (int kind = 0; kind < HttpStats::kRefusalCount; ++kind) {
    // The parenthesis and colon around the name keep a kind whose name is part of another's from
    // matching it. The four header-syntax cases run twice, giving 8 refusals but still one line,
    // and a kind that no case provokes must have none.
    auto name = std::string("(") + HttpStats::Name(static_cast<HttpStats::Refusal>(kind)) + ":";
    EXPECT_EQ(log.Count(name), expected[kind] ? 1u : 0u) << name;
  }
  std::string text = service.stats().Render();
  // Two chunk cases times two rounds make 4, and the single oversized header makes 2.
  EXPECT_NE(text.find("lunaveo_http_refused_total{kind=\"chunk\",status=\"400\"} 4"), std::string::npos) << text;
  EXPECT_NE(text.find("lunaveo_http_refused_total{kind=\"header_too_large\",status=\"431\"} 2"), std::string::npos);

  // Well-formed requests next to them still pass, HTTP/1.0 without Host and chunked included.
  const std::vector<std::pair<std::string, std::string>> good = {
      {"GET /ok HTTP/1.0\r\n\r\n", "GET /ok "},
      {post + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", "POST /p abcde"},
      {post + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc", "POST /p abc"},
  };
  for (const auto& [request, body] : good) {
    RawConnection connection(service.port());
    // The follow-up request shows that the first one's end was found correctly, and its
    // "Connection: close" ends the read without waiting out the time-out. Only the first status
    // and body are checked, since an HTTP/1.0 connection is not kept alive by default and /after
    // may go unanswered there.
    ASSERT_TRUE(connection.Send(request + "GET /after HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"));
    std::string response = connection.ReadUntilClosed();
    EXPECT_EQ(StatusOf(response), 200) << request;
    EXPECT_NE(response.find(body), std::string::npos) << response;
  }
}

TEST(HttpServiceTest, HeadIsAnsweredWithTheLengthButNoBodyAndExtraHeadersAreSent) {
  HttpService service;
  std::string error;
  ASSERT_TRUE(service.Start("127.0.0.1", 0, 1, [](const HttpRequest&) {
    HttpResponse response;
    response.body = "0123456789";
    response.headers.emplace_back("Allow", "GET, HEAD");
    return response;
  }, {}, &error)) << error;
  RawConnection connection(service.port());
  ASSERT_TRUE(connection.Send("HEAD /h HTTP/1.1\r\nHost: a\r\n\r\nGET /h HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"));
  std::string both = connection.ReadUntilClosed();
  // Searching from position 1 skips the first response's own status line, so the match is where
  // the GET's answer begins. A body wrongly sent for HEAD would land in the part before it.
  auto second = both.find("HTTP/1.1 200", 1);
  ASSERT_NE(second, std::string::npos) << both;
  std::string head = both.substr(0, second);
  EXPECT_NE(head.find("Content-Length: 10\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("Allow: GET, HEAD\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("0123456789"), std::string::npos) << head;
  EXPECT_NE(both.substr(second).find("\r\n\r\n0123456789"), std::string::npos) << both;
}

// A silent connection goes after the idle time-out, one trickling its header after the header
// time-out, counted; a connection sending steadily within them is served.
TEST(HttpServiceTest, SilentAndTricklingConnectionsAreClosedAfterTheirTimeouts) {
  HttpService service;
  HttpLimits limits;
  limits.idleTimeout = std::chrono::milliseconds(150);
  limits.headerTimeout = std::chrono::milliseconds(300);
  std::string error;
  ASSERT_TRUE(service.Start("127.0.0.1", 0, 1, EchoHandler(), limits, &error)) << error;

  RawConnection silent(service.port());
  auto started = std::chrono::steady_clock::now();
  bool closed = false;
  // The server should close after about 150 ms without sending a byte. The 2 s bound below leaves
  // room for a slow machine yet stays under the 3 s this read would wait.
  EXPECT_EQ(silent.ReadUntilClosed(std::chrono::seconds(3), &closed), "");
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

  RawConnection trickling(service.port());
  started = std::chrono::steady_clock::now();
  // The request is 240 bytes, so at 5 ms a byte it needs at least 1.2 s, far beyond the 300 ms
  // header time-out. The gaps stay well below the 150 ms idle time-out, so it is meant to be the
  // header time-out that ends it.
  const std::string request = "GET /slow HTTP/1.1\r\nHost: a\r\nX-Pad: " + std::string(200, 'p') + "\r\n\r\n";
  bool cut = false;
  for (char c : request) {
    if (!trickling.Send(std::string(1, c))) {
      cut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(3)) break;
  }
  std::string answer = trickling.ReadUntilClosed(std::chrono::seconds(3), &closed);
  // The close may show up as a failed send or only in the following read, depending on timing, so
  // either is accepted.
  EXPECT_TRUE(cut || closed);
  EXPECT_EQ(StatusOf(answer), 0) << answer;
  // Exactly 1: the trickling connection is counted as refused, the silent one closed before it is
  // not.
  EXPECT_EQ(service.stats().refused(HttpStats::kTimeout), 1u);

  // The idle time-out starts over after each answer, so a kept-alive client is served twice.
  RawConnection steady(service.port());
  ASSERT_TRUE(steady.Send("GET /1 HTTP/1.1\r\nHost: a\r\n\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(steady.Send("GET /2 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"));
  std::string two = steady.ReadUntilClosed();
  EXPECT_NE(two.find("GET /1"), std::string::npos) << two;
  EXPECT_NE(two.find("GET /2"), std::string::npos) << two;
}

// At the limit the connection idle longest makes room for a new one; when none is idle the
// new one waits and is served once a place frees.
TEST(HttpServiceTest, AtTheConnectionLimitTheIdlestGoesAndOthersWaitWithALogLine) {
  CapturedLog log;
  HttpService service;
  HttpLimits limits;
  limits.maxConnections = 3;
  std::string error;
  ASSERT_TRUE(service.Start("127.0.0.1", 0, 2, EchoHandler(), limits, &error)) << error;
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(std::make_unique<RawConnection>(service.port()));
    ASSERT_TRUE(idle.back()->connected());
  }
  // Requests on further connections still get through, each taking the place of the idlest.
  for (int i = 0; i < 3; ++i) {
    httplib::Client client("127.0.0.1", service.port());
    client.set_read_timeout(5, 0);
    auto result = client.Get("/fresh");
    ASSERT_TRUE(result) << i;
    EXPECT_EQ(result->body, "GET /fresh ");
  }
  bool closed = false;
  // The first connection opened has been idle longest, so it must be the one that was given up,
  // and without a byte sent to it.
  EXPECT_EQ(idle[0]->ReadUntilClosed(std::chrono::seconds(2), &closed), "");
  EXPECT_TRUE(closed);
  EXPECT_GE(service.stats().connectionLimitReached.load(), 1u);
  EXPECT_GE(service.stats().idleConnectionsClosed.load(), 1u);
  EXPECT_LE(service.stats().openConnections.load(), 3);
  EXPECT_GE(log.Count("connection limit of 3 reached"), 1u);
  idle.clear();
  // Closing the client ends is noticed by the server only a little later. Waiting up to 2 s for
  // the count to reach 0 makes sure that the second half starts with all three places free.
  for (int i = 0; i < 200 && service.stats().openConnections.load() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(service.stats().openConnections.load(), 0);

  // Three connections each half-way through a header: none idle, so the fourth waits.
  std::vector<std::unique_ptr<RawConnection>> busy;
  for (int i = 0; i < 3; ++i) {
    busy.push_back(std::make_unique<RawConnection>(service.port()));
    // The blank line is held back, so the server is left in the middle of a header and may not
    // treat the connection as idle.
    ASSERT_TRUE(busy.back()->Send("GET /busy HTTP/1.1\r\nHost: a\r\n"));
  }
  // Gives the server time to read the partial headers. A connection whose bytes it had not seen
  // yet could still pass for idle and be closed to make room.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  RawConnection waiting(service.port());
  ASSERT_TRUE(waiting.Send("GET /waited HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"));
  // Connecting and sending succeed because the kernel queues the connection, but no answer may
  // come while all three places are taken.
  EXPECT_EQ(waiting.ReadUntilClosed(std::chrono::milliseconds(300)), "");
  // Completes the held-back header and asks for a close, so answering it also frees the place that
  // the waiting connection needs.
  ASSERT_TRUE(busy[0]->Send("Connection: close\r\n\r\n"));
  EXPECT_NE(busy[0]->ReadUntilClosed().find("GET /busy"), std::string::npos);
  EXPECT_NE(waiting.ReadUntilClosed().find("GET /waited"), std::string::npos);
}

// CPU seconds a process has used, from /proc.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the command name in parentheses and may itself contain spaces or a ")", so
  // parsing starts two characters after the last one, at field 3. The process must still have its
  // /proc entry: with empty text the start wraps to 1 and substr throws.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  // The index is the field's number in the stat line: 14 is user time and 15 system time, both in
  // clock ticks. At 100 ticks a second, 25 and 5 give 0.3 s.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// With the descriptor limit reached, failed accepts are retried after a pause (not in a loop
// that burns a core), logged, and a client still gets through as idle connections are closed.
// The server runs in a child process whose descriptor limit is lowered.
TEST(HttpServiceTest, DescriptorsExhaustedPausesAcceptingLogsAndRecovers) {
  int portPipe[2], logPipe[2];
  ASSERT_EQ(pipe(portPipe), 0);
  ASSERT_EQ(pipe(logPipe), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(logPipe[1], STDERR_FILENO);
    rlimit limit{48, 48};
    setrlimit(RLIMIT_NOFILE, &limit);
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(std::cerr, true);
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("child", sink));
    HttpService service;
    std::string error;
    // The child leaves only through _exit, so it never returns into the test runner to run further
    // tests, nor runs the exit handlers inherited from the parent.
    if (!service.Start("127.0.0.1", 0, 2, EchoHandler(), {}, &error)) _exit(3);
    std::uint16_t port = service.port();
    if (write(portPipe[1], &port, sizeof port) != sizeof port) _exit(4);
    pause();
    _exit(0);
  }
  // The parent must drop its copies of the write ends. Otherwise the port read would hang if the
  // child died early, and the log loop at the end would never see the end of the pipe.
  close(portPipe[1]);
  close(logPipe[1]);
  std::uint16_t port = 0;
  ASSERT_EQ(read(portPipe[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  // More connections than the child has descriptors for.
  std::vector<std::unique_ptr<RawConnection>> flood;
  // With 48 descriptors the child cannot accept all 120, so the remainder stays queued in the
  // kernel and keeps the listening socket ready, the very state in which a naive accept loop would
  // spin.
  for (int i = 0; i < 120; ++i) flood.push_back(std::make_unique<RawConnection>(port));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  double before = CpuSeconds(child);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  double used = CpuSeconds(child) - before;
  // A spinning accept loop uses close to a full second here.
  EXPECT_LT(used, 0.3);

  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(10, 0);
  client.set_read_timeout(10, 0);
  auto result = client.Get("/through");
  // Checked without ending the test, so that the child is still killed and reaped below when no
  // answer came.
  EXPECT_TRUE(result);
  if (result) {
    EXPECT_EQ(result->body, "GET /through ");
  }

  // The child has to be gone before the log is read, because its open write end would keep the
  // loop below waiting. Until then its output stays in the pipe, so it has to fit the pipe's
  // buffer.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  flood.clear();
  std::string logText;
  char chunk[4096];
  for (ssize_t n; (n = read(logPipe[0], chunk, sizeof chunk)) > 0;) logText.append(chunk, static_cast<std::size_t>(n));
  close(logPipe[0]);
  close(portPipe[0]);
  EXPECT_NE(logText.find("accepting a connection failed: Too many open files"), std::string::npos) << logText;
}

}  // namespace
}  // namespace server
