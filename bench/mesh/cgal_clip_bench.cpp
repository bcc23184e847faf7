// The same cuts by CGAL's Polygon_mesh_processing::clip, producing both closed halves: the
// reference the slicer is measured against. Kept to this one file: CGAL compiles slowly.
#include "bench/mesh/bench_meshes.h"
#include "engine/mesh/mesh_analysis.h"
#include "engine/mesh/mesh_plane_cut.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Builds from the welded mesh so that triangles on either side of a UV seam share vertices. With
// the seam's duplicate vertices kept, the sphere would have open borders there, and clip_volume
// and volume both need a closed surface.
SurfaceMesh ToSurfaceMesh(const engine::Mesh& m) {
  const bench::WeldedMesh w = bench::Weld(m);
  SurfaceMesh sm;
  std::vector<SurfaceMesh::Vertex_index> v;
  // Vertices go in welded order, so v[i] is the handle of point i and the face indices below can
  // look it up directly.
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
    // clip changes its mesh in place, so each pass needs two fresh copies of the whole. The
    // copying is part of the measured time.
    SurfaceMesh upper = whole, lower = whole;
    // clip_volume(true) caps the cut, leaving a closed half instead of an open shell.
    PMP::clip(upper, keepUpper, CGAL::parameters::clip_volume(true));
    PMP::clip(lower, keepLower, CGAL::parameters::clip_volume(true));
    benchmark::DoNotOptimize(upper);
    benchmark::DoNotOptimize(lower);
    // Zero doubles as "not measured yet", so the volumes are taken in the first pass and skipped
    // afterwards.
    if (up == 0) {
      up = PMP::volume(upper);
      lo = PMP::volume(lower);
    }
  }
  state.counters["triangles"] = static_cast<double>(whole.number_of_faces());
  state.counters["volume_upper"] = up;
  state.counters["volume_lower"] = lo;
}
// The arguments must match the cases in SphereWithTriangles, whose default turns any other number
// into the 10,000 triangle sphere.
BENCHMARK(BM_CgalClipBothHalves)->Arg(1000)->Arg(5120)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Both cutters on the same mesh and plane, alternating, each timed on its own: the medians'
// ratio and the volume agreement come out of one run.
void BM_SlicerVersusCgal(benchmark::State& state) {
  const engine::Mesh mesh = bench::SphereWithTriangles(static_cast<int>(state.range(0)));
  const SurfaceMesh whole = ToSurfaceMesh(mesh);
  const glm::vec3 p = bench::PlanePoint(), n = bench::PlaneNormal();
  const Kernel::Plane_3 keepLower(Kernel::Point_3(p.x, p.y, p.z), Kernel::Vector_3(n.x, n.y, n.z));
  const Kernel::Plane_3 keepUpper = keepLower.opposite();
  std::vector<double> ours, theirs;
  double volumeGap = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto cut = engine::MeshPlaneCut::Cut(mesh, p, n);
    const auto t1 = Clock::now();
    // These copies lie between t1 and t2, so they count towards CGAL's time.
    SurfaceMesh upper = whole, lower = whole;
    PMP::clip(upper, keepUpper, CGAL::parameters::clip_volume(true));
    PMP::clip(lower, keepLower, CGAL::parameters::clip_volume(true));
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(cut);
    ours.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    theirs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    // Runs after t2 has been read, so comparing volumes adds nothing to either sample.
    if (volumeGap == 0 && cut) {
      const double a = engine::MeshAnalysis::Volume(cut->upper), b = PMP::volume(upper);
      const double c = engine::MeshAnalysis::Volume(cut->lower), d = PMP::volume(lower);
      // The tiny term marks the comparison as done: an exact match stores 1e-300 instead of 0 and
      // is not computed again, while a gap such as 1e-7 is unchanged by it. A reported 0 therefore
      // means that no cut was compared.
      volumeGap = std::max(std::abs(a - b) / b, std::abs(c - d) / d) + 1e-300;
    }
  }
  // Takes its samples by value because nth_element reorders them. It needs at least one sample,
  // and for an even count it picks the upper middle one: of 1, 2, 3, 4 it returns 3.
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  const double mo = median(ours), mt = median(theirs);
  state.counters["slicer_us"] = mo;
  state.counters["cgal_us"] = mt;
  // Above 1 the slicer is faster: medians of 50 and 500 microseconds give 10.
  state.counters["ratio"] = mt / mo;
  state.counters["volume_rel_gap"] = volumeGap;
}
// The milliseconds here are for the whole pass with both cutters; the two counters ending in _us
// stay in microseconds.
BENCHMARK(BM_SlicerVersusCgal)->Arg(1000)->Arg(5120)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
