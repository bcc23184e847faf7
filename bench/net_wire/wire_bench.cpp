#include <benchmark/benchmark.h>

#include "bench/net_wire/login_fixture.h"
#include "client/net/wire/json_interface.h"
#include "client/net/wire/json_writer.h"
#include "client/net/wire/records.h"
#include "client/net/wire/request_signer.h"

namespace {

// Decoding a login answer into its records: the work done for every login on the main thread.
void BM_DecodeLoginAnswer(benchmark::State& state) {
  const std::string body = bench_wire::MakeLoginAnswer();
  for (auto _ : state) {
    auto bean = JsonInterface::ToObject<ServerBean<LoginBean>>(body);
    if (!bean || !bean->data) state.SkipWithError("fixture did not decode");
    benchmark::DoNotOptimize(bean);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
  state.counters["body_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_DecodeLoginAnswer)->Unit(benchmark::kMicrosecond);

// Writing that answer back to text, as the reference server writes every answer; against
// building the nlohmann tree and dumping it, which writes the same text.
void BM_WriteLoginAnswer(benchmark::State& state) {
  const auto bean = JsonInterface::ToObject<ServerBean<LoginBean>>(bench_wire::MakeLoginAnswer());
  if (!bean) {
    state.SkipWithError("fixture did not decode");
    return;
  }
  const bool throughTree = state.range(0) != 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = throughTree ? wire::detail::Write(*bean).dump() : JsonInterface::ToString(*bean);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetLabel(throughTree ? "nlohmann tree" : "text writer");
}
BENCHMARK(BM_WriteLoginAnswer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Signing a game-server request of 12 parameters (8 of the call, 4 common), with a token
// long enough to be wrapped.
void BM_SignRequest12(benchmark::State& state) {
  const std::string token = "u42_" + std::string(96, 'x') + "abcdefghijklmnop_1766460000";
  const std::string key = "lunaveoBenchmarkSigningKey000001";
  wire::ParamMap base;
  base["level"] = "12";
  base["position"] = "7";
  base["cut"] = R"({"1":{"1009":2,"1002":1},"2":{"1010":1}})";
  base["fixed_position"] = "3";
  base["fixed_cut"] = R"({"1":{"1101":1}})";
  base["ad_source"] = "pangle";
  base["network_id"] = "8";
  base["worth"] = "0.0123";
  wire::RequestSigner::AddServerCommonParams(base, "com.lunaveo.game", 1766460000, 107, "3f2a9c0d-udid");
  for (auto _ : state) {
    wire::ParamMap params = base;
    wire::RequestSigner::ServerSignature(token, params, key);
    benchmark::DoNotOptimize(params);
  }
}
BENCHMARK(BM_SignRequest12);

}  // namespace

BENCHMARK_MAIN();
