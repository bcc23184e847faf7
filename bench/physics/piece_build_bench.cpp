// What a cut costs the physics world: two new pieces, each with a body and a convex hull
// collider built from its mesh, pushed apart by an explosion.
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_plane_cut.h"
#include "engine/mesh/mesh_shapes.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CutPiecesEnterPhysics(benchmark::State& state) {
  engine::Engine eng;
  const engine::Mesh whole = engine::MeshShapes::Sphere(0.5f, static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) * 2 / 3);
  auto cut = engine::MeshPlaneCut::Cut(whole, {0.01f, 0.02f, 0}, {0.3f, 1, 0.1f});
  if (!cut) {
    state.SkipWithError("no cut");
    return;
  }
  auto meshes = {std::make_shared<engine::Mesh>(cut->upper), std::make_shared<engine::Mesh>(cut->lower)};
  for (auto _ : state) {
    for (const auto& mesh : meshes) {
      auto* piece = engine::GameObject::Create("piece");
      piece->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
      auto* body = piece->AddComponent<engine::Rigidbody>();
      piece->AddComponent<engine::MeshCollider>()->SetConvex(true);
      body->AddExplosionForce(140, piece->transform()->position(), 40);  // builds the hull
      state.PauseTiming();
      engine::DestroyImmediate(piece);
      state.ResumeTiming();
    }
  }
  state.counters["piece_vertices"] = static_cast<double>(cut->upper.vertexCount());
}
BENCHMARK(BM_CutPiecesEnterPhysics)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

}  // namespace
