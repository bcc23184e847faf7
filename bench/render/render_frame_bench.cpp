// One drawn frame of the game scene with its UI at the phone's 540x1170, through the GL ES
// renderer on whatever GL the machine has (software Mesa, llvmpipe, here): six flyers in
// flight, twenty cut pieces, the speed lines and a swipe trail held across the screen. The
// counters say what the frame cost the GPU side: draw calls (the budget is 40), vertices,
// mesh draws and UI batches. The window comes from SDL's offscreen driver without a display.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include "bench/support/loaded_game_scene.h"
#include "engine/input/input_injector.h"
#include "engine/render/game_window.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_system.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWidth = 540;
constexpr int kHeight = 1170;

void BM_DrawnGameFrame(benchmark::State& state) {
  engine::WindowOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.vsync = false;
  std::string error;
  auto window = engine::GameWindow::Open(options, &error);
  if (!window) {
    state.SkipWithError(("no GL ES 3 context: " + error).c_str());
    return;
  }
  engine::GlRenderer* gl = nullptr;
  LoadedGameScene scene(kWidth, kHeight, [&](engine::Engine& engine) {
    auto renderer = engine::GlRenderer::Create();
    gl = renderer.get();
    engine.GetSubsystem<engine::RenderSystem>().SetRenderer(std::move(renderer));
  });
  if (gl == nullptr) {
    state.SkipWithError("the GL ES 3 renderer did not start");
    return;
  }
  state.SetLabel(gl->deviceName());
  // A finger held down and moving across the upper screen keeps the swipe trail drawn,
  // away from the pieces falling below.
  int frame = 0;
  auto finger = [&] {
    const float t = static_cast<float>(frame % 40) / 40.0f;
    return glm::vec2(60.0f + 420.0f * t, 980.0f - 60.0f * t);
  };
  engine::InputInjector::TouchBegin(0, finger());
  scene.engine().StepFrames(5, kFrame);
  state.counters["flyers"] = scene.flyersInFlight();
  state.counters["pieces"] = scene.pieces();
  engine::RenderStats last;
  for (auto _ : state) {
    ++frame;
    engine::InputInjector::TouchMove(0, finger());
    scene.engine().Step(kFrame);
    glFinish();  // the frame is only drawn once the (software) GPU finished it
    last = gl->stats();
    if (frame % 30 == 0) {
      state.PauseTiming();
      scene.Populate();
      state.ResumeTiming();
    }
  }
  engine::InputInjector::TouchEnd(0, finger());
  state.counters["draw_calls"] = last.drawCalls;
  state.counters["vertices"] = static_cast<double>(last.vertices);
  state.counters["mesh_draws"] = last.meshDraws;
  state.counters["ui_batches"] = last.uiBatches;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawnGameFrame)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
