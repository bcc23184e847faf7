// One engine frame with 10,000 active objects (each with a behaviour that updates every
// frame) and 1,000 running tweens, on the virtual clock. The goal is at most 1 ms a frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"

// Counts heap allocations, to show what a steady frame allocates.
namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

// GCC cannot see that these replace the global pair and warns about malloc/free mixing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Typical per-frame work of a scene object: move a little along its own axis.
struct Drifter : engine::Behaviour<Drifter> {
  float speed = 1.0f;
  void Update() override {
    engine::Transform* t = transform();
    glm::vec3 p = t->localPosition();
    p.y += speed * engine::Time::deltaTime();
    if (p.y > 10) p.y = 0;
    t->SetLocalPosition(p);
  }
};

// roots x children objects; every 10th object's scale runs a looping tween.
void BuildScene(int roots, int childrenPerRoot) {
  int index = 0;
  auto add = [&](engine::GameObject* go) {
    go->AddComponent<Drifter>()->speed = 0.5f + static_cast<float>(index % 7);
    if (index % 10 == 0) {
      engine::Tweens::Scale(go->transform(), 1.5f, 1.0f + static_cast<float>(index % 5) * 0.1f)
          .SetLoops(-1, engine::LoopType::Yoyo)
          .SetEase(engine::Ease::InOutQuad);
    }
    ++index;
  };
  for (int r = 0; r < roots; ++r) {
    auto* root = engine::GameObject::Create("root");
    root->transform()->SetPosition({static_cast<float>(r), 0, 0});
    add(root);
    for (int c = 0; c < childrenPerRoot; ++c) {
      auto* child = engine::GameObject::Create("child", root);
      child->transform()->SetLocalPosition({0, 0, static_cast<float>(c)});
      add(child);
    }
  }
}

void RunFrames(benchmark::State& state, int roots, int children, bool readWorldMatrices = false) {
  engine::Engine eng;
  BuildScene(roots, children);
  // What a renderer does each frame: read every object's world matrix.
  std::vector<engine::Transform*> transforms;
  for (engine::GameObject* go : engine::GameObject::AllObjects()) transforms.push_back(go->transform());
  float sink = 0;
  if (readWorldMatrices) {
    eng.AddHook(engine::FramePhase::Render, [&] {
      for (engine::Transform* t : transforms) sink += t->localToWorldMatrix()[3][1];
    });
  }
  eng.StepFrames(5);  // past Start and the first tween frame
  const long long before = g_allocations.load();
  long long frames = 0;
  for (auto _ : state) {
    eng.Step(1.0f / 60.0f);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      frames > 0 ? static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames) : 0.0;
  state.counters["objects"] = static_cast<double>(engine::GameObject::AllObjects().size());
  state.counters["tweens"] = static_cast<double>(engine::Tweens::TotalActiveTweens());
  benchmark::DoNotOptimize(sink);
}

// 10,000 objects at the root.
void BM_Frame_10kFlat_1kTweens(benchmark::State& state) { RunFrames(state, 10000, 0); }
// 100 roots with 99 children each: moving parents dirties whole subtrees.
void BM_Frame_10kNested_1kTweens(benchmark::State& state) { RunFrames(state, 100, 99); }
// The nested scene plus a render pass that reads all 10,000 world matrices.
void BM_Frame_10kNested_1kTweens_WorldMatrices(benchmark::State& state) { RunFrames(state, 100, 99, true); }

}  // namespace

BENCHMARK(BM_Frame_10kFlat_1kTweens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_10kNested_1kTweens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_10kNested_1kTweens_WorldMatrices)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
