// Wall time of `lunaveo play --headless --levels 10` against the embedded server: the whole
// session (server start, login, configuration, ten levels with the bot, closing check).
#include <benchmark/benchmark.h>

#include "client/app/play_session.h"
#include "tools/lunaveo/embedded_play_server.h"

namespace {

void BM_PlayTenLevels(benchmark::State& state) {
  for (auto _ : state) {
    PlayOptions options;
    options.levels = static_cast<int32_t>(state.range(0));
    options.seed = 7;
    options.startServer = EmbeddedPlayServer();
    const PlayResult result = PlaySession::Run(options, nullptr);
    if (!result.ok) {
      state.SkipWithError(result.error.c_str());
      return;
    }
    state.counters["levels"] = static_cast<double>(result.levels.size());
    state.counters["frames"] = static_cast<double>(result.frames);
  }
}
BENCHMARK(BM_PlayTenLevels)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
