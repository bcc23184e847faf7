// One frame of the game scene under load, excluding drawing: six flyers in flight, twenty
// cut pieces falling, the camera travelling with its speed lines, and auto-cut on so every
// whole object measures its distance to the lens each frame. Target: at most 1 ms a frame.
#include <benchmark/benchmark.h>

#include "bench/support/loaded_game_scene.h"
#include "client/game/game_controller.h"
#include "client/player/local_player.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_GameSceneFrame(benchmark::State& state) {
  LoadedGameScene scene(1080, 1920);
  // What one measured frame holds, counted rather than assumed.
  state.counters["flyers"] = scene.flyersInFlight();
  state.counters["pieces"] = scene.pieces();
  state.counters["speed_lines"] = static_cast<double>(GameController::Instance()->speedLineList.size());
  state.counters["auto_cut"] = LocalPlayer::IsAutoCut() ? 1 : 0;
  int frames = 0;
  for (auto _ : state) {
    scene.engine().Step(kFrame);
    if (++frames % 30 == 0) {
      state.PauseTiming();
      scene.Populate();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
