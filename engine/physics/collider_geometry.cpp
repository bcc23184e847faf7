#include "engine/physics/detail/collider_geometry.h"

#include "engine/core/transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace engine::physics_detail {
namespace {

// The largest margin Bullet's default would give, and what small shapes get instead so they
// are not inflated out of proportion.
float MarginFor(const glm::vec3& size) {
  const float smallest = std::min({size.x, size.y, size.z});
  return std::clamp(smallest * 0.02f, 1e-4f, 0.04f);
}

// Unit directions spread over the sphere (a twice-subdivided icosahedron), with `cover`, the
// largest angle from any direction to its nearest sample.
struct DirectionSet {
  std::vector<btVector3> dirs;
  btScalar cover = 0;
};

const DirectionSet& SampleDirections() {
  static const DirectionSet set = [] {
    const btScalar t = (1 + std::sqrt(btScalar(5))) / 2;
    std::vector<btVector3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (auto& p : v) p.normalize();
    std::vector<std::array<int, 3>> faces = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9},
                                             {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    for (int level = 0; level < 2; ++level) {
      std::map<std::pair<int, int>, int> mids;
      auto mid = [&](int a, int b) {
        auto key = std::minmax(a, b);
        auto [it, fresh] = mids.try_emplace(key, static_cast<int>(v.size()));
        if (fresh) v.push_back((v[a] + v[b]).normalized());
        return it->second;
      };
      std::vector<std::array<int, 3>> next;
      for (const auto& f : faces) {
        const int ab = mid(f[0], f[1]), bc = mid(f[1], f[2]), ca = mid(f[2], f[0]);
        next.push_back({f[0], ab, ca});
        next.push_back({f[1], bc, ab});
        next.push_back({f[2], ca, bc});
        next.push_back({ab, bc, ca});
      }
      faces = std::move(next);
    }
    DirectionSet out;
    out.dirs = v;
    // The point of a spherical triangle farthest from its corners is its circumcentre.
    for (const auto& f : faces) {
      btVector3 c = (v[f[1]] - v[f[0]]).cross(v[f[2]] - v[f[0]]).normalized();
      if (c.dot(v[f[0]]) < 0) c = -c;
      out.cover = std::max(out.cover, std::acos(std::min(btScalar(1), c.dot(v[f[0]]))));
    }
    out.cover *= btScalar(1.01);  // rounding
    return out;
  }();
  return set;
}

}  // namespace

void BuildColliderGeometry(const Collider& collider, ColliderGeometry& e) {
    const Collider* c = &collider;
    const ColliderShape s = c->shape();
    const glm::vec3 scale = glm::abs(c->transform()->lossyScale());
    e.scale = scale;
    e.offset = s.center * c->transform()->lossyScale();
    e.localCom = e.offset;
    e.mesh = nullptr;
    e.kind = s.kind;
    e.sphereCenter = glm::vec3(0.0f);
    e.innerRadius = e.outerRadius = 0.0f;
    switch (s.kind) {
      case ColliderShape::Kind::Box: {
        const glm::vec3 half = glm::max(s.size * scale * 0.5f, glm::vec3(1e-5f));
        auto box = std::make_unique<btBoxShape>(ToBt(half));
        box->setMargin(std::min(MarginFor(half * 2.0f), std::min({half.x, half.y, half.z}) * 0.5f));
        e.volume = 8.0 * half.x * half.y * half.z;
        e.shape = std::move(box);
        break;
      }
      case ColliderShape::Kind::Sphere: {
        const float r = std::max(s.radius * std::max({scale.x, scale.y, scale.z}), 1e-5f);
        e.shape = std::make_unique<btSphereShape>(r);
        e.volume = 4.18879 * r * r * r;
        e.innerRadius = e.outerRadius = r;
        break;
      }
      case ColliderShape::Kind::Capsule: {
        const int axis = std::clamp(s.direction, 0, 2);
        const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        const float r = std::max(s.radius * across, 1e-5f);
        const float cyl = std::max(s.height * scale[axis] - 2.0f * r, 0.0f);
        if (axis == 0) e.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
        else if (axis == 1) e.shape = std::make_unique<btCapsuleShape>(r, cyl);
        else e.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
        e.volume = 3.14159 * r * r * cyl + 4.18879 * r * r * r;
        break;
      }
      case ColliderShape::Kind::ConvexMesh: {
        const Mesh* mesh = s.mesh.get();
        e.mesh = mesh;
        e.meshVersion = mesh ? mesh->version() : 0;
        const glm::vec3 signedScale = c->transform()->lossyScale();
        std::vector<btVector3> pts;
        if (mesh) {
          // Seams, hard edges and cut caps repeat positions; the hull needs each point once.
          std::vector<glm::vec3> unique(mesh->vertices());
          std::sort(unique.begin(), unique.end(), [](const glm::vec3& a, const glm::vec3& b) {
            return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
          });
          unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
          pts.reserve(unique.size());
          for (const auto& v : unique) pts.push_back(ToBt(v * signedScale));
        }
        if (pts.size() < 4) {
          // Too little to enclose anything: a point-sized ball keeps the collider present.
          e.kind = ColliderShape::Kind::Sphere;
          e.shape = std::make_unique<btSphereShape>(1e-4f);
          e.innerRadius = e.outerRadius = 1e-4f;
          e.volume = 0.0;
          break;
        }
        // The support of the raw points is the hull's own, so the points serve as they are:
        // no hull is computed, which keeps a cut's new pieces cheap.
        auto hull = std::make_unique<btConvexHullShape>(&pts[0].x(), static_cast<int>(pts.size()), sizeof(btVector3));
        hull->recalcLocalAabb();
        btVector3 lo, hi;
        hull->getAabb(btTransform::getIdentity(), lo, hi);
        hull->setMargin(MarginFor(ToGlm(hi - lo)));

        // Mass sits at the volume centroid of a closed mesh; open ones use their points' mean.
        double vol = 0.0;
        glm::dvec3 acc(0.0);
        const auto& v = mesh->vertices();
        for (int sm = 0; sm < mesh->subMeshCount(); ++sm) {
          const auto& t = mesh->GetTriangles(sm);
          for (size_t i = 0; i + 2 < t.size(); i += 3) {
            const glm::dvec3 a(v[t[i]] * signedScale), b(v[t[i + 1]] * signedScale), cc(v[t[i + 2]] * signedScale);
            const double tv = glm::dot(a, glm::cross(b, cc)) / 6.0;
            vol += tv;
            acc += tv * (a + b + cc) / 4.0;
          }
        }
        btVector3 mean(0, 0, 0);
        for (const auto& p : pts) mean += p;
        mean /= btScalar(pts.size());
        if (std::abs(vol) > 1e-12) {
          e.localCom = glm::vec3(acc / vol);
          e.volume = std::abs(vol);
        } else {
          e.localCom = ToGlm(mean);
          e.volume = 0.0;
        }
        // Spheres around the centre of mass (always inside the hull): the outer one through the
        // farthest point; the inner one from the support in sampled directions, lowered by how
        // much the support can change between a direction and its nearest sample.
        const btVector3 mid = ToBt(e.localCom);
        btScalar outer = 0;
        for (const auto& p : pts) outer = std::max(outer, (p - mid).length());
        const DirectionSet& sample = SampleDirections();
        btScalar lowest = BT_LARGE_FLOAT;
        for (const auto& u : sample.dirs) {
          btScalar h = -BT_LARGE_FLOAT;
          for (const auto& p : pts) h = std::max(h, u.dot(p - mid));
          lowest = std::min(lowest, h);
        }
        e.sphereCenter = e.localCom;
        e.outerRadius = outer;
        e.innerRadius = std::max(btScalar(0), lowest - outer * sample.cover);
        e.offset = glm::vec3(0.0f);
        e.shape = std::move(hull);
        break;
      }
    }
    }

}  // namespace engine::physics_detail
