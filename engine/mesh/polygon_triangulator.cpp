#include "engine/mesh/polygon_triangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

struct Node {
  uint32_t i;  // index into the caller's points
  double x, y;
  Node* prev = nullptr;
  Node* next = nullptr;
  Node* prevZ = nullptr;  // neighbours in z-order, for finding the points near an ear fast
  Node* nextZ = nullptr;
  uint32_t z = 0;
};

double Cross(const Node* a, const Node* b, const Node* c) {
  return (b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x);
}
double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}
bool SamePoint(const Node* a, const Node* b) { return a->x == b->x && a->y == b->y; }

// Inclusive point-in-triangle for a counter-clockwise triangle.
bool InTriangle(const Node* a, const Node* b, const Node* c, const Node* p) {
  return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Whether the diagonal a->b leaves a into the polygon's interior (polygon counter-clockwise).
bool LocallyInside(const Node* a, const Node* b) {
  const double ex = a->next->x - a->x, ey = a->next->y - a->y;  // towards next
  const double px = a->prev->x - a->x, py = a->prev->y - a->y;  // towards prev
  const double bx = b->x - a->x, by = b->y - a->y;
  const double nextToB = ex * by - ey * bx;   // >= 0: b left of the outgoing edge
  const double bToPrev = bx * py - by * px;   // >= 0: prev left of the diagonal
  if (Cross(a->prev, a, a->next) >= 0) return nextToB >= 0 && bToPrev >= 0;
  return nextToB >= 0 || bToPrev >= 0;
}

class Clipper {
 public:
  explicit Clipper(size_t capacity) { pool_.reserve(capacity); }

  // Builds a ring in the wanted orientation; returns any node of it.
  Node* Ring(const std::vector<glm::dvec2>& pts, uint32_t begin, uint32_t end, bool ccw, double area2) {
    Node* last = nullptr;
    const bool forward = (area2 > 0) == ccw;
    for (uint32_t k = begin; k < end; ++k) {
      uint32_t i = forward ? k : end - 1 - (k - begin);
      last = Insert(i, pts[i].x, pts[i].y, last);
    }
    return last;
  }

  // Joins a clockwise hole to the counter-clockwise outline through a bridge edge.
  void EliminateHole(Node* hole, Node* outer) {
    Node* m = hole;
    for (Node* p = hole->next; p != hole; p = p->next)
      if (p->x > m->x || (p->x == m->x && p->y < m->y)) m = p;
    Node* bridge = FindBridge(m, outer);
    if (!bridge) bridge = Nearest(m, outer);
    Split(bridge, m);
  }

  // Clips ears until one triangle remains; returns false if forced clipping was needed.
  bool Clip(Node* ear, std::vector<uint32_t>& out) {
    IndexCurve(ear);
    bool clean = true;
    int pass = 0;
    Node* stop = ear;
    while (ear->prev != ear->next) {
      Node* prev = ear->prev;
      Node* next = ear->next;
      const double c = Cross(prev, ear, next);
      bool take = false;
      if (pass == 0) take = c >= 0 && IsEar(ear);
      else if (pass == 1) take = c > 0;  // nothing clean is left: accept overlap
      else take = true;
      if (take) {
        out.push_back(prev->i);
        out.push_back(ear->i);
        out.push_back(next->i);
        Remove(ear);
        // Skipping one vertex spreads the clips around the ring instead of growing one fan,
        // whose ever longer triangles would fail against far vertices again and again.
        ear = next->next;
        stop = ear;
        pass = 0;
        continue;
      }
      ear = next;
      if (ear == stop) {
        ++pass;
        clean = false;
      }
    }
    return clean;
  }

 private:
  Node* Insert(uint32_t i, double x, double y, Node* last) {
    pool_.push_back(Node{i, x, y});
    Node* p = &pool_.back();
    if (!last) {
      p->prev = p->next = p;
    } else {
      p->next = last->next;
      p->prev = last;
      last->next->prev = p;
      last->next = p;
    }
    return p;
  }

  static void Remove(Node* p) {
    p->next->prev = p->prev;
    p->prev->next = p->next;
    if (p->prevZ) p->prevZ->nextZ = p->nextZ;
    if (p->nextZ) p->nextZ->prevZ = p->prevZ;
  }

  // Orders the ring's nodes along a Morton curve over its bounds, so the points inside an
  // ear's bounding box are found by walking a short stretch of that order.
  void IndexCurve(Node* start) {
    double minX = start->x, minY = start->y, maxX = start->x, maxY = start->y;
    sorted_.clear();
    Node* p = start;
    do {
      minX = std::min(minX, p->x);
      minY = std::min(minY, p->y);
      maxX = std::max(maxX, p->x);
      maxY = std::max(maxY, p->y);
      sorted_.push_back(p);
      p = p->next;
    } while (p != start);
    minX_ = minX;
    minY_ = minY;
    const double span = std::max(maxX - minX, maxY - minY);
    invSize_ = span > 0 ? 32767.0 / span : 0.0;
    for (Node* n : sorted_) n->z = ZOrder(n->x, n->y);
    std::sort(sorted_.begin(), sorted_.end(), [](const Node* a, const Node* b) { return a->z < b->z; });
    for (size_t k = 0; k < sorted_.size(); ++k) {
      sorted_[k]->prevZ = k > 0 ? sorted_[k - 1] : nullptr;
      sorted_[k]->nextZ = k + 1 < sorted_.size() ? sorted_[k + 1] : nullptr;
    }
  }

  uint32_t ZOrder(double x, double y) const {
    auto spread = [](uint32_t v) {
      v = (v | (v << 8)) & 0x00FF00FFu;
      v = (v | (v << 4)) & 0x0F0F0F0Fu;
      v = (v | (v << 2)) & 0x33333333u;
      v = (v | (v << 1)) & 0x55555555u;
      return v;
    };
    const double fx = std::clamp((x - minX_) * invSize_, 0.0, 32767.0);
    const double fy = std::clamp((y - minY_) * invSize_, 0.0, 32767.0);
    return spread(static_cast<uint32_t>(fx)) | (spread(static_cast<uint32_t>(fy)) << 1);
  }

  // Splices the ring: a -> b ... b' -> a' -> a.next, duplicating a and b.
  void Split(Node* a, Node* b) {
    pool_.push_back(Node{a->i, a->x, a->y});
    Node* a2 = &pool_.back();
    pool_.push_back(Node{b->i, b->x, b->y});
    Node* b2 = &pool_.back();
    Node* an = a->next;
    Node* bp = b->prev;
    a->next = b;
    b->prev = a;
    a2->next = an;
    an->prev = a2;
    b2->next = a2;
    a2->prev = b2;
    bp->next = b2;
    b2->prev = bp;
  }

  bool IsEar(Node* ear) const {
    const Node* a = ear->prev;
    const Node* c = ear->next;
    const double minX = std::min({a->x, ear->x, c->x}), maxX = std::max({a->x, ear->x, c->x});
    const double minY = std::min({a->y, ear->y, c->y}), maxY = std::max({a->y, ear->y, c->y});
    const uint32_t minZ = ZOrder(minX, minY), maxZ = ZOrder(maxX, maxY);
    // Only a vertex that turns right (or goes straight) can be the first to poke into an ear.
    auto blocks = [&](const Node* p) {
      if (p == a || p == ear || p == c) return false;
      if (p->x < minX || p->x > maxX || p->y < minY || p->y > maxY) return false;
      if (SamePoint(p, a) || SamePoint(p, ear) || SamePoint(p, c)) return false;
      if (Cross(p->prev, p, p->next) > 0) return false;
      return InTriangle(a, ear, c, p);
    };
    for (const Node* p = ear->nextZ; p && p->z <= maxZ; p = p->nextZ)
      if (blocks(p)) return false;
    for (const Node* p = ear->prevZ; p && p->z >= minZ; p = p->prevZ)
      if (blocks(p)) return false;
    return true;
  }

  // Eberly's visible-vertex search: cast a ray from m towards +x, take the closest edge it hits
  // and, if reflex vertices shadow that edge's far end, the one at the smallest angle.
  static Node* FindBridge(Node* m, Node* outer) {
    const double mx = m->x, my = m->y;
    double best = std::numeric_limits<double>::infinity();
    Node* candidate = nullptr;
    Node* p = outer;
    do {
      Node* q = p->next;
      // Counter-clockwise outlines cross a rightward ray on edges that go up.
      if (p->y <= my && q->y >= my && q->y != p->y) {
        double x = p->x + (my - p->y) * (q->x - p->x) / (q->y - p->y);
        if (x >= mx && x < best) {
          best = x;
          if (x == mx) {
            if (p->y == my) return p;
            if (q->y == my) return q;
          }
          candidate = p->x > q->x ? p : q;
        }
      }
      p = q;
    } while (p != outer);
    if (!candidate) return nullptr;
    if (best == mx) return candidate;

    // Reflex vertices inside the triangle (m, hit, candidate) would block the view.
    const double ix = best, iy = my;
    Node* chosen = candidate;
    double tanMin = std::numeric_limits<double>::infinity();
    const bool up = candidate->y >= my;
    p = candidate;
    do {
      if (p != candidate && p->x >= mx && p->x <= candidate->x && !(p->x == mx && p->y == my)) {
        bool inside = up ? (Cross(mx, my, ix, iy, candidate->x, candidate->y) >= 0 &&
                            Cross(mx, my, ix, iy, p->x, p->y) >= 0 &&
                            Cross(ix, iy, candidate->x, candidate->y, p->x, p->y) >= 0 &&
                            Cross(candidate->x, candidate->y, mx, my, p->x, p->y) >= 0)
                         : (Cross(mx, my, candidate->x, candidate->y, p->x, p->y) >= 0 &&
                            Cross(candidate->x, candidate->y, ix, iy, p->x, p->y) >= 0 &&
                            Cross(ix, iy, mx, my, p->x, p->y) >= 0);
        if (inside && LocallyInside(p, m)) {
          double dx = p->x - mx;
          double t = dx > 0 ? std::abs(my - p->y) / dx : std::numeric_limits<double>::infinity();
          if (t < tanMin || (t == tanMin && p->x < chosen->x)) {
            tanMin = t;
            chosen = p;
          }
        }
      }
      p = p->next;
    } while (p != candidate);
    return chosen;
  }

  // Last resort for malformed input: the closest outline vertex.
  static Node* Nearest(Node* m, Node* outer) {
    Node* best = outer;
    double bestD = std::numeric_limits<double>::infinity();
    Node* p = outer;
    do {
      double d = (p->x - m->x) * (p->x - m->x) + (p->y - m->y) * (p->y - m->y);
      if (d < bestD) {
        bestD = d;
        best = p;
      }
      p = p->next;
    } while (p != outer);
    return best;
  }

  std::vector<Node> pool_;
  std::vector<Node*> sorted_;
  double minX_ = 0, minY_ = 0, invSize_ = 0;
};

bool PointInLoop(const std::vector<glm::dvec2>& pts, uint32_t begin, uint32_t end, const glm::dvec2& q) {
  bool in = false;
  for (uint32_t i = begin, j = end - 1; i < end; j = i++) {
    const glm::dvec2& a = pts[i];
    const glm::dvec2& b = pts[j];
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

}  // namespace

double PolygonTriangulator::SignedArea2(const std::vector<glm::dvec2>& pts, uint32_t begin, uint32_t end) {
  double s = 0.0;
  for (uint32_t i = begin, j = end - 1; i < end; j = i++) s += (pts[j].x - pts[i].x) * (pts[j].y + pts[i].y);
  return s;
}

bool PolygonTriangulator::Triangulate(const std::vector<glm::dvec2>& points, const std::vector<uint32_t>& loopEnds,
                                      std::vector<uint32_t>& out) {
  struct Loop {
    uint32_t begin, end;
    double area2;
    int parent = -1;
  };
  std::vector<Loop> loops;
  uint32_t begin = 0;
  for (uint32_t end : loopEnds) {
    if (end > begin + 2) {
      double a = SignedArea2(points, begin, end);
      if (a != 0.0) loops.push_back({begin, end, a});
    }
    begin = end;
  }

  // Each hole belongs to the smallest outline around it.
  for (auto& hole : loops) {
    if (hole.area2 > 0) continue;
    double bestArea = std::numeric_limits<double>::infinity();
    const glm::dvec2 probe = points[hole.begin];
    for (size_t k = 0; k < loops.size(); ++k) {
      const Loop& o = loops[k];
      if (o.area2 <= 0 || o.area2 >= bestArea) continue;
      if (o.area2 < -hole.area2) continue;
      if (PointInLoop(points, o.begin, o.end, probe)) {
        bestArea = o.area2;
        hole.parent = static_cast<int>(k);
      }
    }
  }

  bool clean = true;
  Clipper clipper(points.size() * 2 + 8 * loops.size());
  for (size_t k = 0; k < loops.size(); ++k) {
    const Loop& o = loops[k];
    if (o.area2 <= 0) continue;
    Node* outer = clipper.Ring(points, o.begin, o.end, true, o.area2);
    // Bridge the holes rightmost first, so each ray sees the holes already joined.
    std::vector<std::pair<double, Node*>> holes;
    for (const auto& h : loops) {
      if (h.parent != static_cast<int>(k)) continue;
      Node* ring = clipper.Ring(points, h.begin, h.end, false, h.area2);
      double maxX = ring->x;
      for (Node* p = ring->next; p != ring; p = p->next) maxX = std::max(maxX, p->x);
      holes.emplace_back(maxX, ring);
    }
    std::sort(holes.begin(), holes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [x, ring] : holes) clipper.EliminateHole(ring, outer);
    clean = clipper.Clip(outer, out) && clean;
  }
  return clean;
}

}  // namespace engine
