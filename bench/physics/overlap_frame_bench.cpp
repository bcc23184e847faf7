// One frame of the cut test: 200 sliceable objects with convex mesh colliders, each moved by
// its transform, then one stroke-shaped box query per object on the obstacle and fragment
// layers. Also the same with the objects as falling cut pieces, the fixed step included.
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_shapes.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>

namespace {

constexpr int kObjects = 200;
constexpr uint32_t kMask = (1u << 8) | (1u << 9);

std::vector<engine::GameObject*> Populate(bool pieces) {
  auto mesh = std::make_shared<engine::Mesh>(engine::MeshShapes::Sphere(0.3f, 24, 16));
  std::vector<engine::GameObject*> objects;
  for (int k = 0; k < kObjects; ++k) {
    auto* go = engine::GameObject::Create("item");
    go->SetLayer(pieces ? 9 : 8);
    go->transform()->SetPosition({(k % 10) * 0.8f - 4.0f, (k / 10 % 4) * 0.8f, 5.0f + (k / 40) * 1.5f});
    go->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    if (pieces) {
      auto* body = go->AddComponent<engine::Rigidbody>();
      body->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
    }
    go->AddComponent<engine::MeshCollider>()->SetConvex(true);
    objects.push_back(go);
  }
  return objects;
}

// The stroke box of the cut test: a slab 1 unit long, 2 mm thick, 4 deep, turned about z.
int QueryAll(const std::vector<engine::GameObject*>& objects, float angle) {
  int hits = 0;
  const glm::quat turn = glm::angleAxis(angle, glm::vec3(0, 0, 1));
  for (auto* go : objects) {
    const auto found = engine::Physics::OverlapBox(go->transform()->position(), {0.5f, 0.001f, 2.0f}, turn, kMask);
    hits += static_cast<int>(found.size());
  }
  return hits;
}

void BM_MovedObjectsAndQueriesInOneFrame(benchmark::State& state) {
  engine::Engine eng;
  auto objects = Populate(false);
  engine::Physics::SyncTransforms();  // builds the hulls: not part of a frame
  float t = 0;
  int hits = 0;
  for (auto _ : state) {
    t += 1.0f / 60.0f;
    for (auto* go : objects) go->transform()->Translate({0.001f, 0, 0});
    state.PauseTiming();
    eng.time().frameCount++;  // a new frame: queries place the moved colliders again
    state.ResumeTiming();
    hits = QueryAll(objects, t);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["objects"] = kObjects;
  state.counters["hits_per_frame"] = hits;
}
BENCHMARK(BM_MovedObjectsAndQueriesInOneFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FallingPiecesFrameWithQueries(benchmark::State& state) {
  const bool queries = state.range(0) != 0;
  engine::Engine eng;
  auto objects = Populate(true);
  engine::Physics::SetGravity({0, -1, 0});
  engine::Physics::SyncTransforms();
  int hits = 0;
  int frames = 0;
  for (auto _ : state) {
    // 0.02 s frames: one fixed step of 200 bodies per frame, then the queries.
    eng.Step(0.02f);
    ++frames;
    if (queries) hits = QueryAll(objects, 0.3f * frames);
    benchmark::DoNotOptimize(hits);
    if (frames % 50 == 0) {
      state.PauseTiming();
      for (size_t k = 0; k < objects.size(); ++k) {
        auto* body = objects[k]->GetComponent<engine::Rigidbody>();
        objects[k]->transform()->SetPosition({(k % 10) * 0.8f - 4.0f, (k / 10 % 4) * 0.8f, 5.0f + (k / 40) * 1.5f});
        body->SetVelocity({0, 0, 0});
      }
      state.ResumeTiming();
    }
  }
  state.counters["bodies"] = kObjects;
  state.counters["hits_per_frame"] = hits;
}
BENCHMARK(BM_FallingPiecesFrameWithQueries)->ArgName("queries")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
