/*
 * Runs the HTTP client against a scripted server and checks what reaches the wire and what comes
 * back, along with form encoding and image decoding. The client hands finished transfers to a task
 * queue, and a callback runs only when the test thread drains that queue. Several tests hold the
 * server's replies to keep transfers open while they cancel them or destroy the client. Failures
 * are of two kinds: a transfer that fails or is aborted is a network error, while an error status
 * still carries its body.
 */
#include "engine/http/http_client.h"

#include "tests/support/scripted_server.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using engine::HttpClient;
using engine::HttpMethod;
using engine::HttpRequest;
using engine::HttpResponse;
using tests_support::ScriptedReply;
using tests_support::ScriptedServer;

// Stands in for the main-thread queue: the worker posts, the test thread drains.
class TaskQueue {
 public:
  void Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  size_t Size() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  void Drain() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      // Tasks are moved out under the lock and run without it, so a task may call Post without
      // deadlock; what it posts waits for the next Drain.
      now.swap(tasks_);
    }
    for (auto& t : now) t();
  }
  // Drains until pred holds; bounded so a fault fails the test instead of hanging it.
  template <typename Pred>
  bool DrainUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      Drain();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last check, without draining, for a condition met just as time ran out.
    return pred();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

class HttpClientTest : public ::testing::Test {
 protected:
  // Queue and server are declared before the client, so they are destroyed after it: the client
  // posts to the queue, which must still exist while the client shuts down.
  TaskQueue queue;
  ScriptedServer server;
  HttpClient client{[this](std::function<void()> t) { queue.Post(std::move(t)); }};

  // Blocks the test thread until the reply is drained, or for about 5 s. An empty result means no
  // callback came, so callers check it before use.
  std::optional<HttpResponse> SendAndWait(HttpRequest request) {
    std::optional<HttpResponse> got;
    client.Send(std::move(request), [&](HttpResponse r) { got = std::move(r); });
    EXPECT_TRUE(queue.DrainUntil([&] { return got.has_value(); }));
    return got;
  }
};

TEST_F(HttpClientTest, GetCarriesQueryAndDeliversStatusAndBody) {
  server.SetReply("api/x", {200, R"({"a":1})"});
  HttpRequest req;
  req.url = server.Url("api/x?b=2&a=1");
  auto got = SendAndWait(req);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->Ok());
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, R"({"a":1})");
  auto recs = server.Requests();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].method, "GET");
  EXPECT_EQ(recs[0].path, "/api/x");
  EXPECT_EQ(recs[0].query, "b=2&a=1");
}

TEST_F(HttpClientTest, PostSendsFieldsInGivenOrderAndRoundTripsAwkwardValues) {
  server.SetReply("api/form", {200, "{}"});
  HttpRequest req;
  req.method = HttpMethod::Post;
  req.url = server.Url("api/form");
  // Keys are out of alphabetical order to show that the given order is kept; the values hold
  // separators, a space, a plus, multi-byte text and nothing at all.
  req.form = {{"zeta", "a&b=c"}, {"alpha", "two words+plus"}, {"mid", "红包券"}, {"empty", ""}};
  auto got = SendAndWait(req);
  ASSERT_TRUE(got && got->Ok());
  auto recs = server.Requests();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].method, "POST");
  EXPECT_EQ(recs[0].params, req.form);
  EXPECT_EQ(recs[0].Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
  // A "+" on the wire would be read back as a space by some servers and as "+" by others.
  EXPECT_EQ(recs[0].body.find('+'), std::string::npos) << recs[0].body;
}

TEST_F(HttpClientTest, HeadersTravelIncludingAnEmptyValue) {
  server.SetReply("h", {200, "{}"});
  HttpRequest req;
  req.url = server.Url("h");
  req.headers = {{"authorization", ""}, {"X-Trace", "abc_def"}};
  ASSERT_TRUE(SendAndWait(req));
  auto recs = server.Requests();
  ASSERT_EQ(recs.size(), 1u);
  // Tells an empty header from one that was left out.
  ASSERT_TRUE(recs[0].Header("authorization").has_value());
  EXPECT_EQ(*recs[0].Header("authorization"), "");
  EXPECT_EQ(recs[0].Header("x-trace").value_or("?"), "abc_def");
}

TEST_F(HttpClientTest, HttpErrorStatusIsReportedWithItsBody) {
  server.SetReply("gone", {404, "<html>missing</html>", "text/html"});
  HttpRequest req;
  req.url = server.Url("gone");
  auto got = SendAndWait(req);
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->networkError);
  EXPECT_TRUE(got->HttpError());
  EXPECT_FALSE(got->Ok());
  EXPECT_EQ(got->status, 404);
  EXPECT_EQ(got->body, "<html>missing</html>");
}

TEST_F(HttpClientTest, RefusedConnectionIsANetworkError) {
  int port;
  {
    ScriptedServer closed;  // take a free port and give it back
    port = closed.Port();
  }
  HttpRequest req;
  req.url = "http://127.0.0.1:" + std::to_string(port) + "/x";
  auto got = SendAndWait(req);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->networkError);
  // No response arrived, so there is no status to report.
  EXPECT_EQ(got->status, 0);
  EXPECT_FALSE(got->error.empty());
}

TEST_F(HttpClientTest, TimeoutEndsAHeldTransfer) {
  server.Hold();
  HttpRequest req;
  req.url = server.Url("slow");
  // Shorter than the 5 s limit of DrainUntil, so the client's own timeout is what ends the wait.
  req.timeoutSeconds = 1;
  auto got = SendAndWait(req);
  server.Release();
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->networkError);
}

TEST_F(HttpClientTest, CancelledInFlightNeverDelivers) {
  server.SetReply("c", {200, "{}"});
  server.Hold();
  bool called = false;
  auto id = client.Send({HttpMethod::Get, server.Url("c"), {}, {}, 5},
                        [&](HttpResponse) { called = true; });
  // Cancelling before the server has the request would test a transfer not yet sent, not one in
  // flight.
  ASSERT_TRUE(server.WaitForCount(1));
  client.Cancel(id);
  // The request leaves the pending count at once, though the server still holds the reply.
  EXPECT_EQ(client.Pending(), 0u);
  server.Release();
  // A second request on the same client proves the worker went on and the first stayed quiet.
  auto after = SendAndWait({HttpMethod::Get, server.Url("c"), {}, {}, 5});
  ASSERT_TRUE(after && after->Ok());
  queue.Drain();
  EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, CancelAfterArrivalButBeforeDrainNeverDelivers) {
  server.SetReply("c", {200, "{}"});
  bool called = false;
  auto id = client.Send({HttpMethod::Get, server.Url("c"), {}, {}, 5},
                        [&](HttpResponse) { called = true; });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits for the completion to be queued but doesn't drain it, so Cancel comes after the worker
  // has posted. The callback stays quiet only if cancellation still counts when the queued task
  // runs.
  while (queue.Size() == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(queue.Size(), 1u);
  client.Cancel(id);
  queue.Drain();
  EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, CancelAllSilencesEveryPendingTransfer) {
  server.Hold();
  int calls = 0;
  for (int i = 0; i < 3; ++i) {
    client.Send({HttpMethod::Get, server.Url("c"), {}, {}, 5}, [&](HttpResponse) { ++calls; });
  }
  // Replies are held, so this also needs three transfers open at the same time.
  ASSERT_TRUE(server.WaitForCount(3));
  client.CancelAll();
  EXPECT_EQ(client.Pending(), 0u);
  server.Release();
  server.SetReply("d", {200, "{}"});
  ASSERT_TRUE(SendAndWait({HttpMethod::Get, server.Url("d"), {}, {}, 5}));
  EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, OnlyHttpSchemesAreFetched) {
  // The file really exists, so a fetch that followed the file scheme would deliver its text and
  // fail the test.
  const auto path = std::filesystem::temp_directory_path() / "lunaveo_http_scheme_probe.txt";
  { std::ofstream(path) << "{\"secret\":1}"; }
  for (const std::string& url : {"file://" + path.string(), std::string("ftp://127.0.0.1/x"),
                                std::string("gopher://127.0.0.1/x")}) {
    auto got = SendAndWait({HttpMethod::Get, url, {}, {}, 5});
    ASSERT_TRUE(got) << url;
    EXPECT_TRUE(got->networkError) << url;
    EXPECT_TRUE(got->body.empty()) << url;
  }
  std::filesystem::remove(path);
}

TEST_F(HttpClientTest, BodiesBeyondTheCapAbortTheTransfer) {
  server.SetReply("big", {200, std::string(4096, 'x')});
  HttpRequest req;
  req.url = server.Url("big");
  req.maxBodyBytes = 1000;
  auto capped = SendAndWait(req);
  ASSERT_TRUE(capped);
  EXPECT_TRUE(capped->networkError);
  // A body exactly as long as the cap still passes: 4096 is allowed at 4096, while 4096 against
  // 1000 was aborted.
  req.maxBodyBytes = 4096;
  auto fits = SendAndWait(req);
  ASSERT_TRUE(fits);
  EXPECT_TRUE(fits->Ok());
  EXPECT_EQ(fits->body.size(), 4096u);
}

TEST(HttpClientLifetimeTest, DestroyingTheClientWithTransfersInFlightDeliversNothing) {
  TaskQueue queue;
  ScriptedServer server;
  server.SetReply("x", {200, "{}"});
  server.Hold();
  int calls = 0;
  {
    // The block ends the client while queue, server and counter live on, so a late callback would
    // be counted by the drain below.
    HttpClient client([&](std::function<void()> t) { queue.Post(std::move(t)); });
    for (int i = 0; i < 4; ++i) client.Send({HttpMethod::Get, server.Url("x"), {}, {}, 5}, [&](HttpResponse) { ++calls; });
    ASSERT_TRUE(server.WaitForCount(4));
  }
  server.Release();
  queue.Drain();
  EXPECT_EQ(calls, 0);
}

TEST(HttpEscapeTest, KeepsUnreservedAndEscapesTheRest) {
  struct Case {
    // Escaping works on UTF-8 bytes: the one Chinese character has three, giving three %XX groups.
    // A space becomes %20, not a plus.
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"a+b", "a%2Bb"},
      {"a&b=c", "a%26b%3Dc"},
      {"红", "%E7%BA%A2"},
      {"/?#", "%2F%3F%23"},
  };
  for (const auto& c : cases) EXPECT_EQ(HttpClient::Escape(c.in), c.out) << c.in;
  EXPECT_EQ(HttpClient::EncodeForm({{"k 1", "v&"}, {"b", ""}}), "k%201=v%26&b=");
}

// --- images ---------------------------------------------------------------------------------

void AppendBytes(void* ctx, void* data, int size) {
  // stb may hand over the encoded image in pieces, so each call must append.
  static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size);
}

// Encodes a test picture with 3 channels and a constant red of 200, which the decoder test looks
// up. Green is x * 10, so it stays within a byte up to a width of 26.
std::string MakeImage(bool jpeg, int w, int h) {
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = 200;
      p[1] = static_cast<unsigned char>(x * 10);
      p[2] = 40;
    }
  }
  std::string out;
  if (jpeg) {
    stbi_write_jpg_to_func(&AppendBytes, &out, w, h, 3, rgb.data(), 95);
  } else {
    stbi_write_png_to_func(&AppendBytes, &out, w, h, 3, rgb.data(), w * 3);
  }
  return out;
}

TEST(ImageDecoderTest, DecodesPngAndJpegToRgba) {
  for (bool jpeg : {false, true}) {
    auto image = engine::DecodeImage(MakeImage(jpeg, 7, 5));
    ASSERT_TRUE(image) << (jpeg ? "jpeg" : "png");
    EXPECT_EQ(image->width, 7);
    EXPECT_EQ(image->height, 5);
    ASSERT_EQ(image->rgba.size(), 7u * 5u * 4u);
    // PNG is lossless and must match exactly; JPEG may be off by a few levels.
    EXPECT_NEAR(image->rgba[0], 200, jpeg ? 6 : 0);
    // The source has no alpha, so the decoder fills in full opacity.
    EXPECT_EQ(image->rgba[3], 255);
  }
}

TEST(ImageDecoderTest, RejectsBytesThatAreNoImage) {
  EXPECT_EQ(engine::DecodeImage(""), nullptr);
  EXPECT_EQ(engine::DecodeImage("{\"json\":true}"), nullptr);
  std::string truncated = MakeImage(false, 8, 8);
  // Keeps the 8-byte PNG signature and the first 12 bytes of the header chunk, which stops after
  // the width: it starts like a PNG but can't be decoded.
  truncated.resize(20);
  EXPECT_EQ(engine::DecodeImage(truncated), nullptr);
}

TEST_F(HttpClientTest, GetImageDecodesAndKeepsTheRawBytes) {
  const std::string png = MakeImage(false, 4, 3);
  server.SetReply("head.png", {200, png, "image/png"});
  server.SetReply("missing.png", {404, "nope", "text/plain"});
  server.SetReply("junk.png", {200, "not an image", "image/png"});

  struct Got {
    HttpResponse r;
    std::shared_ptr<engine::DecodedImage> image;
  };
  auto fetch = [&](const std::string& path) {
    std::optional<Got> got;
    client.GetImage(server.Url(path), 5, [&](HttpResponse r, std::shared_ptr<engine::DecodedImage> i) {
      got = Got{std::move(r), std::move(i)};
    });
    EXPECT_TRUE(queue.DrainUntil([&] { return got.has_value(); }));
    return got;
  };
  auto ok = fetch("head.png");
  ASSERT_TRUE(ok && ok->image);
  EXPECT_EQ(ok->image->width, 4);
  EXPECT_EQ(ok->r.body, png);
  auto missing = fetch("missing.png");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->r.status, 404);
  EXPECT_EQ(missing->image, nullptr);
  auto junk = fetch("junk.png");
  ASSERT_TRUE(junk);
  // The transfer worked and only decoding failed, so callers must check the image as well as the
  // status.
  EXPECT_TRUE(junk->r.Ok());
  EXPECT_EQ(junk->image, nullptr);
}

}  // namespace
