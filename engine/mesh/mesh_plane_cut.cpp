/*
 * Splits a validated mesh into two pieces in one pass over its triangles. The Cutter constructor
 * sorts vertices by side and copies those off the plane; Run then sends each triangle to one piece
 * or divides it, and both paths record the directed edges that lie on the plane. Cap chains those
 * edges into loops and triangulates them, and Finish moves the arrays into the result meshes. Caps
 * need the edges of all triangles, so they come last.
 */
#include "engine/mesh/mesh_plane_cut.h"

#include "engine/mesh/polygon_triangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace engine {
namespace {

// Directed from a to b as the piece's own triangle walks it; Cap relies on that to tell an
// outline's inside from its outside.
struct Segment {
  glm::vec3 a, b;
};

// Exact lexicographic order with no tolerance, which sorting and binary search need. It finds
// matching ends because shared cut points are bit-identical.
bool LessPos(const glm::vec3& p, const glm::vec3& q) {
  if (p.x != q.x) return p.x < q.x;
  if (p.y != q.y) return p.y < q.y;
  return p.z < q.z;
}

// One output mesh under construction, with the cut edges its surface walks.
struct Piece {
  // Parallel arrays: a vertex is appended to each attribute the source has, and the others stay
  // empty.
  std::vector<glm::vec3> pos, nrm;
  std::vector<glm::vec2> uv;
  std::vector<glm::vec4> col;
  // One list per source sub-mesh, in the same order, plus one at the end when the caps get their
  // own.
  std::vector<std::vector<uint32_t>> tris;
  std::vector<Segment> segs;
  std::vector<int32_t> map;  // source vertex -> piece vertex, -1 until taken
  // Counts surface triangles only; Run tests it before the caps are added.
  size_t triangleCount = 0;
};

// Serves a single cut: it refers to the source mesh, which must outlive it, and Run moves the
// pieces out.
class Cutter {
 public:
  Cutter(const Mesh& m, const glm::vec3& point, const glm::vec3& normal)
      : m_(m), v_(m.vertices()), n_(glm::normalize(normal)), hasN_(m.hasNormals()), hasUV_(m.hasUV()),
        hasC_(m.hasColors()) {
    const size_t nv = v_.size();
    dist_.resize(nv);
    side_.resize(nv);
    const glm::vec3 size = m.bounds().size();
    // The tolerance grows with the mesh and with the plane point's distance from its centre, as
    // float rounding does: a mesh 2 units wide cut through its centre gets 2e-6.
    const float scale = std::max({size.x, size.y, size.z, glm::length(point - m.bounds().center())});
    const float eps = std::max(scale * 1e-6f, 1e-12f);
    const float offset = glm::dot(n_, point);
    for (size_t i = 0; i < nv; ++i) {
      const float d = glm::dot(n_, v_[i]) - offset;
      dist_[i] = d;
      // Gives 1 above, -1 below and 0 within eps of the plane. All later choices use this sign, so
      // triangles sharing a vertex agree on its side.
      side_[i] = static_cast<int8_t>((d > eps) - (d < -eps));
    }
    size_t above = 0, on = 0;
    for (size_t i = 0; i < nv; ++i) {
      above += side_[i] > 0;
      on += side_[i] == 0;
    }
    const size_t below = nv - above - on;
    // Room for the cut points too: a cut crosses about as many edges as the root of the count.
    const size_t slack = 2 * static_cast<size_t>(std::sqrt(static_cast<double>(nv))) + 64 + on;
    // On-plane vertices count for both pieces: of 100 vertices with 60 above and 10 on, the shares
    // are 0.7 and 0.4. They only size the reservations in Run.
    upShare_ = nv ? static_cast<double>(above + on) / nv : 0.5;
    loShare_ = nv ? static_cast<double>(below + on) / nv : 0.5;
    const size_t counts[2] = {above + slack, below + slack};
    Piece* pieces[2] = {&up_, &lo_};
    for (int k = 0; k < 2; ++k) {
      Piece* p = pieces[k];
      p->map.assign(nv, -1);
      p->pos.reserve(counts[k]);
      if (hasN_) p->nrm.reserve(counts[k]);
      if (hasUV_) p->uv.reserve(counts[k]);
      if (hasC_) p->col.reserve(counts[k]);
      p->tris.resize(static_cast<size_t>(m.subMeshCount()));
    }
    // Vertices off the plane belong to one piece whatever triangles use them: copy them in one
    // sweep. Those on the plane may serve both and are taken when a triangle needs them.
    for (size_t i = 0; i < nv; ++i) {
      if (side_[i] == 0) continue;
      Piece& p = side_[i] > 0 ? up_ : lo_;
      p.map[i] = static_cast<int32_t>(p.pos.size());
      p.pos.push_back(v_[i]);
      if (hasN_) p.nrm.push_back(m.normals()[i]);
      if (hasUV_) p.uv.push_back(m.uv()[i]);
      if (hasC_) p.col.push_back(m.colors()[i]);
    }
  }

  std::optional<MeshCutPieces> Run(int capSubMesh) {
    for (int s = 0; s < m_.subMeshCount(); ++s) {
      const auto& t = m_.GetTriangles(s);
      // A tenth more than the expected share, plus a little for small lists; a wrong estimate
      // costs a reallocation, not correctness.
      up_.tris[s].reserve(static_cast<size_t>(t.size() * upShare_ * 1.1) + 96);
      lo_.tris[s].reserve(static_cast<size_t>(t.size() * loShare_ * 1.1) + 96);
      for (size_t i = 0; i + 2 < t.size(); i += 3) Triangle(s, t[i], t[i + 1], t[i + 2]);
    }
    // A plane that misses the mesh or only touches a face or corner ends here.
    if (up_.triangleCount == 0 || lo_.triangleCount == 0) return std::nullopt;

    const int count = m_.subMeshCount();
    // With 2 sub-meshes, -1 or 5 both give 2, a new list, while 1 adds the caps to the existing
    // list 1.
    const int cap = capSubMesh < 0 || capSubMesh >= count ? count : capSubMesh;
    if (cap == count) {
      up_.tris.emplace_back();
      lo_.tris.emplace_back();
    }
    // The upper piece lies on the normal's side, so outward at its cut is against the normal.
    Cap(up_, -n_, cap);
    Cap(lo_, n_, cap);

    MeshCutPieces out;
    out.capSubMesh = cap;
    Finish(up_, out.upper, "upper");
    Finish(lo_, out.lower, "lower");
    return out;
  }

 private:
  // Copies a source vertex on first need and returns the same index afterwards. An on-plane vertex
  // can thus end up once in each piece.
  uint32_t Take(Piece& p, uint32_t i) {
    int32_t& slot = p.map[i];
    if (slot >= 0) return static_cast<uint32_t>(slot);
    slot = static_cast<int32_t>(p.pos.size());
    p.pos.push_back(v_[i]);
    if (hasN_) p.nrm.push_back(m_.normals()[i]);
    if (hasUV_) p.uv.push_back(m_.uv()[i]);
    if (hasC_) p.col.push_back(m_.colors()[i]);
    return static_cast<uint32_t>(slot);
  }

  // The point where edge (u above, l below) crosses the plane, once per edge and in both
  // pieces. Always interpolating from the upper end makes the point bit-identical for every
  // triangle that walks this edge, even through duplicated seam vertices.
  std::pair<uint32_t, uint32_t> Cross(uint32_t u, uint32_t l) {
    // The upper vertex always comes first, so both triangles at an edge build the same key
    // whichever way they walk it.
    const uint64_t key = (uint64_t(u) << 32) | l;
    auto [it, fresh] = edges_.try_emplace(key);
    if (!fresh) return it->second;
    // Distances 3 and -1 give t = 0.75, measured from the upper end. Both ends are more than eps
    // off the plane, so the divisor cannot be zero.
    const float t = dist_[u] / (dist_[u] - dist_[l]);
    const glm::vec3 p = v_[u] + (v_[l] - v_[u]) * t;
    glm::vec3 nrm(0.0f);
    glm::vec2 uv(0.0f);
    glm::vec4 col(0.0f);
    if (hasN_) {
      nrm = glm::mix(m_.normals()[u], m_.normals()[l], t);
      float len = glm::length(nrm);
      // Blending shortens normals, so the result is rescaled; opposite normals can blend to zero,
      // and then the upper one is used.
      nrm = len > 0.0f ? nrm / len : m_.normals()[u];
    }
    if (hasUV_) uv = glm::mix(m_.uv()[u], m_.uv()[l], t);
    if (hasC_) col = glm::mix(m_.colors()[u], m_.colors()[l], t);
    uint32_t ids[2];
    Piece* pieces[2] = {&up_, &lo_};
    for (int k = 0; k < 2; ++k) {
      Piece& pc = *pieces[k];
      // The two pieces number their vertices separately, so the pair holds the upper index first
      // and the lower one second.
      ids[k] = static_cast<uint32_t>(pc.pos.size());
      pc.pos.push_back(p);
      if (hasN_) pc.nrm.push_back(nrm);
      if (hasUV_) pc.uv.push_back(uv);
      if (hasC_) pc.col.push_back(col);
    }
    it->second = {ids[0], ids[1]};
    return it->second;
  }

  static void Emit(Piece& p, int s, uint32_t a, uint32_t b, uint32_t c) {
    auto& t = p.tris[static_cast<size_t>(s)];
    t.push_back(a);
    t.push_back(b);
    t.push_back(c);
    ++p.triangleCount;
  }

  void Whole(Piece& p, int s, const uint32_t (&i)[3], const int8_t (&sd)[3], int zeros) {
    Emit(p, s, Take(p, i[0]), Take(p, i[1]), Take(p, i[2]));
    // Two on-plane corners mean one edge in the plane; a single one only touches it and bounds
    // nothing.
    if (zeros != 2) return;
    // An edge lying in the plane bounds this piece there; keep it in walking order.
    for (int e = 0; e < 3; ++e)
      if (sd[e] == 0 && sd[(e + 1) % 3] == 0) p.segs.push_back({v_[i[e]], v_[i[(e + 1) % 3]]});
  }

  // Expects sides already classified. Triangles wholly on one side go first, so below them at
  // least one corner is above and one below, which leaves at most one on the plane.
  void Triangle(int s, uint32_t i0, uint32_t i1, uint32_t i2) {
    const uint32_t i[3] = {i0, i1, i2};
    const int8_t sd[3] = {side_[i0], side_[i1], side_[i2]};
    const int pos = (sd[0] > 0) + (sd[1] > 0) + (sd[2] > 0);
    const int neg = (sd[0] < 0) + (sd[1] < 0) + (sd[2] < 0);
    const int zeros = 3 - pos - neg;
    if (neg == 0) {
      if (pos > 0) Whole(up_, s, i, sd, zeros);
      return;  // a triangle in the plane itself: the caps cover it
    }
    if (pos == 0) {
      Whole(lo_, s, i, sd, zeros);
      return;
    }

    if (zeros == 1) {
      // Rotating the corners to start at the on-plane one keeps their cyclic order, so the new
      // triangles keep the winding.
      const int r = sd[0] == 0 ? 0 : sd[1] == 0 ? 1 : 2;
      const uint32_t z = i[r], x = i[(r + 1) % 3], y = i[(r + 2) % 3];
      const bool xUp = side_[x] > 0;
      const auto [cu, cl] = xUp ? Cross(x, y) : Cross(y, x);
      // Taken by value, since the Take calls below may reallocate the position array.
      const glm::vec3 c = up_.pos[cu];
      const uint32_t zu = Take(up_, z), zl = Take(lo_, z);
      if (xUp) {
        Emit(up_, s, zu, Take(up_, x), cu);
        Emit(lo_, s, zl, cl, Take(lo_, y));
        // The upper piece walks from the cut point to z and the lower one from z to the cut point,
        // as their triangles above do.
        up_.segs.push_back({c, v_[z]});
        lo_.segs.push_back({v_[z], c});
      } else {
        Emit(lo_, s, zl, Take(lo_, x), cl);
        Emit(up_, s, zu, cu, Take(up_, y));
        lo_.segs.push_back({c, v_[z]});
        up_.segs.push_back({v_[z], c});
      }
      return;
    }

    // One corner alone on its side, the other two across the plane.
    const int r = (sd[0] != sd[1] && sd[0] != sd[2]) ? 0 : (sd[1] != sd[0] && sd[1] != sd[2]) ? 1 : 2;
    const uint32_t a = i[r], b = i[(r + 1) % 3], c = i[(r + 2) % 3];
    const bool aUp = side_[a] > 0;
    const auto ab = aUp ? Cross(a, b) : Cross(b, a);
    const auto ca = aUp ? Cross(a, c) : Cross(c, a);
    Piece& lone = aUp ? up_ : lo_;
    Piece& pair = aUp ? lo_ : up_;
    // Suffix L marks indices into the lone corner's piece, P those into the other; a cut point's
    // two numbers must not be mixed.
    const uint32_t abL = aUp ? ab.first : ab.second, caL = aUp ? ca.first : ca.second;
    const uint32_t abP = aUp ? ab.second : ab.first, caP = aUp ? ca.second : ca.first;
    Emit(lone, s, Take(lone, a), abL, caL);
    const uint32_t bP = Take(pair, b), cP = Take(pair, c);
    // The remaining quad is split along the diagonal from the first cut point to corner c, in the
    // original walking order.
    Emit(pair, s, abP, bP, cP);
    Emit(pair, s, abP, cP, caP);
    const glm::vec3 pab = up_.pos[ab.first], pca = up_.pos[ca.first];
    // The two pieces walk the cut in opposite directions, which suits their opposite caps.
    lone.segs.push_back({pab, pca});
    pair.segs.push_back({pca, pab});
  }

  // Chains the piece's cut edges into loops and fills them facing `capNormal`.
  void Cap(Piece& p, const glm::vec3& capNormal, int cap) {
    auto& segs = p.segs;
    if (segs.size() < 3) return;
    std::vector<uint32_t> order(segs.size());
    for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    // Sorts indices instead of segments, so `used` and `segs` keep sharing one numbering.
    std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return LessPos(segs[x].a, segs[y].a); });
    std::vector<char> used(segs.size(), 0);

    // Segments starting at `q`, as a range of `order`.
    auto startingAt = [&](const glm::vec3& q) {
      auto lo = std::lower_bound(order.begin(), order.end(), q,
                                 [&](uint32_t k, const glm::vec3& v) { return LessPos(segs[k].a, v); });
      auto hi = lo;
      while (hi != order.end() && segs[*hi].a == q) ++hi;
      return std::pair{lo, hi};
    };

    for (uint32_t k = 0; k < segs.size(); ++k) {
      // A segment whose ends coincide would stall the chaining, so it is dropped first.
      if (used[k] || segs[k].a == segs[k].b) {
        used[k] = 1;
        continue;
      }
      // An edge walked both ways is a fold that touches the plane: it bounds nothing.
      auto [lo, hi] = startingAt(segs[k].b);
      for (auto it = lo; it != hi; ++it)
        if (!used[*it] && *it != k && segs[*it].b == segs[k].a) {
          // Cancels one partner per segment, so an extra copy of the edge still counts.
          used[*it] = used[k] = 1;
          break;
        }
    }

    std::vector<glm::vec3> loopPts;
    std::vector<uint32_t> loopEnds;
    for (uint32_t k = 0; k < segs.size(); ++k) {
      if (used[k]) continue;
      used[k] = 1;
      const glm::vec3 start = segs[k].a;
      // Each point is stored once and the closing one is not repeated: A-B, B-C, C-A gives A, B,
      // C.
      loopPts.push_back(start);
      glm::vec3 cur = segs[k].b;
      const size_t guard = segs.size();
      for (size_t steps = 0; steps < guard && !(cur == start); ++steps) {
        int32_t next = -1;
        auto [lo, hi] = startingAt(cur);
        for (auto it = lo; it != hi; ++it)
          if (!used[*it]) {
            next = static_cast<int32_t>(*it);
            break;
          }
        // Exact lookup comes first; the tolerant search is a linear scan kept for the rare miss.
        if (next < 0) next = NearestStart(segs, used, cur);
        if (next < 0) break;  // an open chain: close it straight back to its start
        loopPts.push_back(cur);
        used[static_cast<size_t>(next)] = 1;
        cur = segs[static_cast<size_t>(next)].b;
      }
      const uint32_t begin = loopEnds.empty() ? 0 : loopEnds.back();
      if (loopPts.size() - begin < 3) {
        // Fewer than three points enclose no area; their points are removed so that the next loop
        // starts at the right offset.
        loopPts.resize(begin);
        continue;
      }
      // Ends are running totals: loops of 4 and 3 points give 4 and 7.
      loopEnds.push_back(static_cast<uint32_t>(loopPts.size()));
    }
    if (loopEnds.empty()) return;

    // Cap frame (e1, e2) with e1 x e2 = capNormal. The surface walks each loop opposite to the
    // cap, so projecting onto the swapped axes turns outlines counter-clockwise, as the
    // triangulator wants; each triangle is then flipped back to face along capNormal.
    const glm::vec3 helper = std::abs(capNormal.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 e1 = glm::normalize(glm::cross(helper, capNormal));
    const glm::vec3 e2 = glm::cross(capNormal, e1);
    std::vector<glm::dvec2> pts(loopPts.size());
    glm::dvec2 lo2(std::numeric_limits<double>::max()), hi2(-std::numeric_limits<double>::max());
    for (size_t k = 0; k < loopPts.size(); ++k) {
      pts[k] = glm::dvec2(glm::dot(glm::dvec3(loopPts[k]), glm::dvec3(e2)), glm::dot(glm::dvec3(loopPts[k]), glm::dvec3(e1)));
      lo2 = glm::min(lo2, pts[k]);
      hi2 = glm::max(hi2, pts[k]);
    }
    std::vector<uint32_t> tri;
    tri.reserve(loopPts.size() * 3);
    PolygonTriangulator::Triangulate(pts, loopEnds, tri);
    if (tri.empty()) return;

    // The caps get their own vertices, since the surface's copies at the rim carry other normals
    // and texture coordinates.
    const uint32_t base = static_cast<uint32_t>(p.pos.size());
    // The lower limit avoids dividing by zero if the outline has no extent along an axis.
    const glm::dvec2 span = glm::max(hi2 - lo2, glm::dvec2(1e-12));
    for (size_t k = 0; k < loopPts.size(); ++k) {
      p.pos.push_back(loopPts[k]);
      if (hasN_) p.nrm.push_back(capNormal);
      if (hasUV_) {
        glm::dvec2 t = (pts[k] - lo2) / span;
        // Swaps the axes back, so u runs along e1 and v along e2, each from 0 to 1 over all loops
        // together.
        p.uv.emplace_back(static_cast<float>(t.y), static_cast<float>(t.x));
      }
      if (hasC_) p.col.emplace_back(1.0f);
    }
    auto& out = p.tris[static_cast<size_t>(cap)];
    for (size_t k = 0; k + 2 < tri.size(); k += 3) {
      out.push_back(base + tri[k]);
      out.push_back(base + tri[k + 2]);
      out.push_back(base + tri[k + 1]);
    }
  }

  // Recovers from positions that should have matched but differ by rounding.
  int32_t NearestStart(const std::vector<Segment>& segs, const std::vector<char>& used, const glm::vec3& q) const {
    const glm::vec3 size = m_.bounds().size();
    const float tol = std::max({size.x, size.y, size.z}) * 1e-5f;
    int32_t best = -1;
    float bestD = tol * tol;
    for (size_t k = 0; k < segs.size(); ++k) {
      if (used[k]) continue;
      glm::vec3 d = segs[k].a - q;
      float d2 = glm::dot(d, d);
      if (d2 <= bestD) {
        bestD = d2;
        best = static_cast<int32_t>(k);
      }
    }
    return best;
  }

  // Empties the piece. Empty triangle lists are passed on too, so sub-mesh numbers still match the
  // source's materials.
  void Finish(Piece& p, Mesh& out, const char* suffix) {
    out.SetName(m_.name().empty() ? std::string(suffix) : m_.name() + "_" + suffix);
    out.SetVertices(std::move(p.pos));
    if (hasN_) out.SetNormals(std::move(p.nrm));
    if (hasUV_) out.SetUV(std::move(p.uv));
    if (hasC_) out.SetColors(std::move(p.col));
    for (size_t s = 0; s < p.tris.size(); ++s) out.SetTriangles(std::move(p.tris[s]), static_cast<int>(s));
  }

  const Mesh& m_;
  const std::vector<glm::vec3>& v_;
  glm::vec3 n_;
  bool hasN_, hasUV_, hasC_;
  std::vector<float> dist_;
  std::vector<int8_t> side_;
  double upShare_ = 0.5, loShare_ = 0.5;
  Piece up_, lo_;
  // Keyed by upper and lower source vertex; the value is the cut point's index in each piece.
  std::unordered_map<uint64_t, std::pair<uint32_t, uint32_t>> edges_;
};

}  // namespace

std::optional<MeshCutPieces> MeshPlaneCut::Cut(const Mesh& mesh, const glm::vec3& planePoint,
                                               const glm::vec3& planeNormal, int capSubMesh) {
  if (mesh.vertices().empty() || glm::length(planeNormal) <= 0.0f) return std::nullopt;
  // The cutter reads attributes and triangle corners by index without checks, so an inconsistent
  // mesh must be turned away here.
  if (!mesh.Validate().empty()) return std::nullopt;
  return Cutter(mesh, planePoint, planeNormal).Run(capSubMesh);
}

}  // namespace engine
