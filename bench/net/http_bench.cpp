// The engine's HTTP client on loopback: one request's round trip, many at once, and the
// decode of a head-image-sized PNG. The peer is the scripted test server (a thread per
// connection), so the figures bound the client from above rather than isolate it.
#include "engine/http/http_client.h"
#include "engine/http/image_decoder.h"
#include "tests/support/scripted_server.h"

#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Runs completions on the worker itself: the benchmark has no frame loop to drain a queue.
struct Direct {
  std::mutex mutex;
  std::condition_variable cv;
  int done = 0;
};

void BM_RoundTrip(benchmark::State& state) {
  tests_support::ScriptedServer server;
  server.SetReply("api/game/play", {200, R"({"code":0,"time":1766000000,"data":{}})"});
  engine::HttpClient client([](std::function<void()> task) { task(); });
  Direct sync;
  engine::HttpRequest request;
  request.method = engine::HttpMethod::Post;
  request.url = server.Url("api/game/play");
  for (int i = 0; i < 12; ++i) request.form.emplace_back("key" + std::to_string(i), "value " + std::to_string(i));
  for (auto _ : state) {
    client.Send(request, [&](engine::HttpResponse) {
      std::lock_guard lock(sync.mutex);
      ++sync.done;
      sync.cv.notify_one();
    });
    std::unique_lock lock(sync.mutex);
    sync.cv.wait(lock, [&] { return sync.done > 0; });
    sync.done = 0;
  }
}
BENCHMARK(BM_RoundTrip)->UseRealTime();

void BM_Parallel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tests_support::ScriptedServer server;
  server.SetReply("x", {200, "{}"});
  engine::HttpClient client([](std::function<void()> task) { task(); });
  Direct sync;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      client.Send({engine::HttpMethod::Get, server.Url("x"), {}, {}, 15}, [&](engine::HttpResponse) {
        std::lock_guard lock(sync.mutex);
        ++sync.done;
        sync.cv.notify_one();
      });
    }
    std::unique_lock lock(sync.mutex);
    sync.cv.wait(lock, [&] { return sync.done == n; });
    sync.done = 0;
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Parallel)->Arg(16)->Arg(64)->UseRealTime();

void Append(void* ctx, void* data, int size) {
  static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size);
}

void BM_DecodePng(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  std::vector<unsigned char> rgba(static_cast<size_t>(side) * side * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 31);
  std::string png;
  stbi_write_png_to_func(&Append, &png, side, side, 4, rgba.data(), side * 4);
  for (auto _ : state) benchmark::DoNotOptimize(engine::DecodeImage(png));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(png.size()));
}
BENCHMARK(BM_DecodePng)->Arg(132);

void BM_EncodeForm12(benchmark::State& state) {
  engine::HttpFields fields;
  for (int i = 0; i < 12; ++i) fields.emplace_back("key_" + std::to_string(i), "值 & value " + std::to_string(i));
  for (auto _ : state) benchmark::DoNotOptimize(engine::HttpClient::EncodeForm(fields));
}
BENCHMARK(BM_EncodeForm12);

}  // namespace

BENCHMARK_MAIN();
