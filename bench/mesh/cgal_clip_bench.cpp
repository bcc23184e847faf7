// The same cuts by CGAL's Polygon_mesh_processing::clip, producing both closed halves: the
// reference the slicer is measured against. Kept to this one file: CGAL compiles slowly.
#include "bench/mesh/bench_meshes.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

SurfaceMesh ToSurfaceMesh(const engine::Mesh& m) {
  const bench::WeldedMesh w = bench::Weld(m);
  SurfaceMesh sm;
  std::vector<SurfaceMesh::Vertex_index> v;
  for (const auto& p : w.points) v.push_back(sm.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
  for (const auto& f : w.faces) sm.add_face(v[f.x], v[f.y], v[f.z]);
  return sm;
}

void BM_CgalClipBothHalves(benchmark::State& state) {
  const SurfaceMesh whole = ToSurfaceMesh(bench::SphereWithTriangles(static_cast<int>(state.range(0))));
  const glm::vec3 p = bench::PlanePoint(), n = bench::PlaneNormal();
  // clip keeps the side the plane's normal points away from.
  const Kernel::Plane_3 keepLower(Kernel::Point_3(p.x, p.y, p.z), Kernel::Vector_3(n.x, n.y, n.z));
  const Kernel::Plane_3 keepUpper = keepLower.opposite();
  double up = 0, lo = 0;
  for (auto _ : state) {
    SurfaceMesh upper = whole, lower = whole;
    PMP::clip(upper, keepUpper, CGAL::parameters::clip_volume(true));
    PMP::clip(lower, keepLower, CGAL::parameters::clip_volume(true));
    benchmark::DoNotOptimize(upper);
    benchmark::DoNotOptimize(lower);
    if (up == 0) {
      up = PMP::volume(upper);
      lo = PMP::volume(lower);
    }
  }
  state.counters["triangles"] = static_cast<double>(whole.number_of_faces());
  state.counters["volume_upper"] = up;
  state.counters["volume_lower"] = lo;
}
BENCHMARK(BM_CgalClipBothHalves)->Arg(1000)->Arg(5120)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
