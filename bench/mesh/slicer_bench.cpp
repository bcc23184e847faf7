// One plane cut of closed meshes by the engine's slicer, both pieces capped.
#include "bench/mesh/bench_meshes.h"
#include "engine/mesh/mesh_analysis.h"
#include "engine/mesh/mesh_plane_cut.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SlicerCut(benchmark::State& state) {
  const engine::Mesh mesh = bench::SphereWithTriangles(static_cast<int>(state.range(0)));
  double up = 0, lo = 0;
  for (auto _ : state) {
    auto cut = engine::MeshPlaneCut::Cut(mesh, bench::PlanePoint(), bench::PlaneNormal());
    benchmark::DoNotOptimize(cut);
    if (!cut) state.SkipWithError("plane missed the mesh");
    else if (up == 0) {
      up = engine::MeshAnalysis::Volume(cut->upper);
      lo = engine::MeshAnalysis::Volume(cut->lower);
    }
  }
  state.counters["triangles"] = static_cast<double>(mesh.triangleCount());
  state.counters["volume_upper"] = up;
  state.counters["volume_lower"] = lo;
  state.counters["volume_error"] = std::abs(up + lo - engine::MeshAnalysis::Volume(mesh)) / engine::MeshAnalysis::Volume(mesh);
}
BENCHMARK(BM_SlicerCut)->Arg(1000)->Arg(5120)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A torus across its ring: the cap is an annulus, so hole bridging is in the measurement.
void BM_SlicerCutTorusAnnulus(benchmark::State& state) {
  const engine::Mesh mesh = engine::MeshShapes::Torus(1.0f, 0.3f, 100, 50);
  for (auto _ : state) {
    auto cut = engine::MeshPlaneCut::Cut(mesh, {0, 0.01f, 0}, {0.05f, 1, 0});
    benchmark::DoNotOptimize(cut);
  }
  state.counters["triangles"] = static_cast<double>(mesh.triangleCount());
}
BENCHMARK(BM_SlicerCutTorusAnnulus)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
