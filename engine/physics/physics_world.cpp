#include "engine/physics/physics_world.h"

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

namespace engine {
namespace {

btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

// Tags in btCollisionObject::userIndex: what the user pointer points at.
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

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

// How much of a shape Bullet's margin-free support leaves out: boxes, spheres and capsules
// keep their margin inside the true surface, hulls pad it outside.
btScalar MarginInside(const btCollisionShape* s) {
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
    case SPHERE_SHAPE_PROXYTYPE:
    case CAPSULE_SHAPE_PROXYTYPE: return s->getMargin();
    default: return 0;
  }
}

// Separating-axis test of two oriented boxes (centre, axes as matrix columns, half sizes):
// a cheap exact reject before the convex test.
bool BoxesOverlap(const btVector3& ca, const btMatrix3x3& ra, const btVector3& ha, const btVector3& cb,
                  const btMatrix3x3& rb, const btVector3& hb) {
  const btMatrix3x3 r = ra.transposeTimes(rb);  // b's axes in a's frame
  const btVector3 t = ra.transpose() * (cb - ca);
  btScalar absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) absR[i][j] = btFabs(r[i][j]) + btScalar(1e-6);
  for (int i = 0; i < 3; ++i) {
    const btScalar rb2 = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
    if (btFabs(t[i]) > ha[i] + rb2) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar ra2 = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
    if (btFabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra2 + hb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const btScalar ra2 = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
      const btScalar rb2 = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
      if (btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra2 + rb2) return false;
    }
  }
  return true;
}

}  // namespace

struct BodyEntry;

struct ColliderEntry {
  Collider* collider = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // when not part of a body
  BodyEntry* body = nullptr;
  int child = -1;
  glm::vec3 scale{1.0f};
  glm::vec3 offset{0.0f};    // shape centre in the object's frame, scaled
  glm::vec3 localCom{0.0f};  // centre of mass in the object's frame, scaled
  double volume = 0.0;
  // Spheres in the shape's frame inside and around a hull, so most queries skip the exact test.
  glm::vec3 sphereCenter{0.0f};
  float innerRadius = 0.0f;
  float outerRadius = 0.0f;
  ColliderShape::Kind kind = ColliderShape::Kind::Box;
  const Mesh* mesh = nullptr;
  uint64_t meshVersion = 0;
  bool shapeDirty = true;
  bool assignDirty = true;
  bool fresh = true;  // bounds not yet given to the broadphase
};

struct BodyEntry {
  Rigidbody* rb = nullptr;
  std::vector<ColliderEntry*> children;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionShape> placeholder;  // a body with no colliders still falls
  std::unique_ptr<btRigidBody> body;
  glm::vec3 com{0.0f};  // in the object's frame, unrotated
  glm::vec3 prevPos{0.0f}, curPos{0.0f};
  glm::quat prevRot{1, 0, 0, 0}, curRot{1, 0, 0, 0};
  glm::vec3 writtenPos{0.0f};
  glm::quat writtenRot{1, 0, 0, 0};
  bool written = false;
  bool dirty = true;
};

// Keeps the broadphase from pairing what never needs a narrow-phase test, and applies the
// layer matrix. Replaces Bullet's group and mask test entirely.
struct LayerFilter : btOverlapFilterCallback {
  const uint32_t* matrix = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
    const int la = a->getUserIndex2(), lb = b->getUserIndex2();
    if (la >= 0 && lb >= 0 && !(matrix[la] & (1u << lb))) return false;
    const bool trigger = a->hasContactResponse() == false || b->hasContactResponse() == false;
    return trigger || !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
  }
};

struct PairKey {
  int64_t a, b;
  bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

struct Contact {
  Ref<Collider> a, b;
  bool trigger = false;
  glm::vec3 relativeVelocity{0.0f};
  std::vector<ContactPoint> points;  // normals from b towards a
};

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  LayerFilter filter;
  uint32_t matrix[32];
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};

  std::unordered_map<const Collider*, std::unique_ptr<ColliderEntry>> colliders;
  std::unordered_map<const Rigidbody*, std::unique_ptr<BodyEntry>> bodies;
  std::vector<ColliderEntry*> dirtyColliders;
  std::vector<BodyEntry*> dirtyBodies;
  std::map<PairKey, Contact> contacts;  // touching at the last step
  int64_t syncedFrame = -1;

  Impl() {
    std::fill(std::begin(matrix), std::end(matrix), 0xFFFFFFFFu);
    filter.matrix = matrix;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(ToBt(gravity));
  }

  ~Impl() {
    for (auto& [c, e] : colliders)
      if (e->object) world.removeCollisionObject(e->object.get());
    for (auto& [r, b] : bodies)
      if (b->body) world.removeRigidBody(b->body.get());
  }

  // ---- building -------------------------------------------------------------------------

  void BuildShape(ColliderEntry& e) {
    const Collider* c = e.collider;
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
    e.shapeDirty = false;
  }

  BodyEntry* OwnerBody(const Collider* c) {
    if (c->isTrigger()) return nullptr;  // triggers under a body follow its transform on their own
    Rigidbody* rb = c->attachedRigidbody();
    if (!rb) return nullptr;
    auto it = bodies.find(rb);
    return it == bodies.end() ? nullptr : it->second.get();
  }

  void RemoveStandalone(ColliderEntry& e) {
    if (e.object) world.removeCollisionObject(e.object.get());
    e.object.reset();
  }

  void Detach(ColliderEntry& e) {
    if (!e.body) return;
    auto& ch = e.body->children;
    ch.erase(std::remove(ch.begin(), ch.end(), &e), ch.end());
    MarkBody(e.body);
    e.body = nullptr;
  }

  void MarkBody(BodyEntry* b) {
    if (!b->dirty) {
      b->dirty = true;
      dirtyBodies.push_back(b);
    } else if (std::find(dirtyBodies.begin(), dirtyBodies.end(), b) == dirtyBodies.end()) {
      dirtyBodies.push_back(b);
    }
  }

  void MarkCollider(ColliderEntry* e, bool shape) {
    if (shape) e->shapeDirty = true;
    if (!e->assignDirty) {
      e->assignDirty = true;
      dirtyColliders.push_back(e);
    } else if (std::find(dirtyColliders.begin(), dirtyColliders.end(), e) == dirtyColliders.end()) {
      dirtyColliders.push_back(e);
    }
  }

  void Refresh(ColliderEntry& e) {
    if (e.shapeDirty) {
      // A body holding the old shape must let go of it before it is freed.
      if (e.body) {
        if (e.body->body) {
          world.removeRigidBody(e.body->body.get());
          e.body->body.reset();
          e.body->compound.reset();
        }
        MarkBody(e.body);
      }
      RemoveStandalone(e);
      BuildShape(e);
    }
    BodyEntry* owner = OwnerBody(e.collider);
    if (owner != e.body) {
      Detach(e);
      if (owner) {
        owner->children.push_back(&e);
        e.body = owner;
        MarkBody(owner);
      }
    }
    if (e.body) {
      RemoveStandalone(e);
    } else if (!e.object) {
      auto obj = std::make_unique<btCollisionObject>();
      obj->setCollisionShape(e.shape.get());
      int flags = btCollisionObject::CF_STATIC_OBJECT;
      if (e.collider->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      obj->setCollisionFlags(flags);
      // Static objects here move with their transforms: never let them fall asleep.
      obj->setActivationState(DISABLE_DEACTIVATION);
      obj->setUserIndex(kColliderObject);
      obj->setUserPointer(&e);
      obj->setUserIndex2(e.collider->gameObject()->layer());
      obj->setWorldTransform(ColliderPose(e));
      world.addCollisionObject(obj.get());
      e.object = std::move(obj);
      e.fresh = true;
    }
    e.assignDirty = false;
  }

  btTransform ColliderPose(const ColliderEntry& e) const {
    const Transform* t = e.collider->transform();
    const glm::quat r = t->rotation();
    return btTransform(ToBt(r), ToBt(t->position() + r * e.offset));
  }

  void Rebuild(BodyEntry& b) {
    Rigidbody* rb = b.rb;
    if (b.body) {
      world.removeRigidBody(b.body.get());
      b.body.reset();
    }
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    const Transform* bt = rb->transform();
    const glm::quat bodyRot = bt->rotation();
    const glm::vec3 bodyPos = bt->position();
    const glm::quat inv = glm::inverse(bodyRot);

    // Children's poses relative to the body object, and the volume-weighted centre of mass.
    std::vector<btTransform> rel(b.children.size());
    glm::dvec3 comAcc(0.0);
    double volAcc = 0.0;
    for (size_t k = 0; k < b.children.size(); ++k) {
      const ColliderEntry& e = *b.children[k];
      const Transform* ct = e.collider->transform();
      const glm::quat rr = inv * ct->rotation();
      const glm::vec3 rp = inv * (ct->position() - bodyPos);
      rel[k] = btTransform(ToBt(rr), ToBt(rp + rr * e.offset));
      const glm::vec3 com = rp + rr * e.localCom;
      const double w = std::max(e.volume, 1e-9);
      comAcc += w * glm::dvec3(com);
      volAcc += w;
    }
    b.com = volAcc > 0 ? glm::vec3(comAcc / volAcc) : glm::vec3(0.0f);
    for (size_t k = 0; k < b.children.size(); ++k) {
      btTransform child = rel[k];
      child.setOrigin(child.getOrigin() - ToBt(b.com));
      b.compound->addChildShape(child, b.children[k]->shape.get());
      b.children[k]->child = static_cast<int>(k);
    }

    btCollisionShape* shape = b.compound.get();
    if (b.children.empty()) {
      b.placeholder = std::make_unique<btSphereShape>(0.01f);
      shape = b.placeholder.get();
    }
    const bool kinematic = rb->isKinematic();
    const float mass = kinematic ? 0.0f : std::max(rb->mass(), 1e-6f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody* body = b.body.get();
    body->setUserIndex(kBodyObject);
    body->setUserPointer(&b);
    body->setUserIndex2(rb->gameObject()->layer());
    body->setWorldTransform(btTransform(ToBt(bodyRot), ToBt(bodyPos + bodyRot * b.com)));
    body->setInterpolationWorldTransform(body->getWorldTransform());
    body->setDamping(rb->drag() / (1.0f + rb->drag()), rb->angularDrag() / (1.0f + rb->angularDrag()));
    if (b.children.empty()) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (kinematic) {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
      body->setLinearVelocity(ToBt(rb->velocity_));
      body->setAngularVelocity(ToBt(rb->angularVelocity_));
    }
    body->setActivationState(DISABLE_DEACTIVATION);
    if (!rb->useGravity()) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    world.addRigidBody(body);
    body->setGravity(rb->useGravity() && !kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    rb->velocityDirty_ = false;

    if (!b.written) {
      b.prevPos = b.curPos = bodyPos;
      b.prevRot = b.curRot = bodyRot;
    }
    b.dirty = false;
  }

  // Brings every changed collider and body up to date; cheap when nothing changed.
  void Prepare() {
    // Scale or mesh edits since the last build also call for a new shape.
    for (auto& [c, e] : colliders) {
      if (e->shapeDirty) continue;
      const glm::vec3 scale = glm::abs(c->transform()->lossyScale());
      bool stale = glm::any(glm::greaterThan(glm::abs(scale - e->scale), glm::vec3(1e-6f) * glm::max(scale, glm::vec3(1.0f))));
      if (e->mesh && e->mesh->version() != e->meshVersion) stale = true;
      if (stale) MarkCollider(e.get(), true);
    }
    for (size_t k = 0; k < dirtyColliders.size(); ++k) Refresh(*dirtyColliders[k]);
    dirtyColliders.clear();
    for (size_t k = 0; k < dirtyBodies.size(); ++k)
      if (dirtyBodies[k]->dirty || !dirtyBodies[k]->body) Rebuild(*dirtyBodies[k]);
    dirtyBodies.clear();
  }

  // Moves colliders and kinematic bodies to their transforms; picks up hand-moved bodies.
  void SyncPoses() {
    // Only what moved gets new bounds in the broadphase: a frame where little moves costs little.
    for (auto& [c, e] : colliders) {
      if (!e->object) continue;
      e->object->setUserIndex2(c->gameObject()->layer());
      const btTransform pose = ColliderPose(*e);
      if (pose == e->object->getWorldTransform() && !e->fresh) continue;
      e->object->setWorldTransform(pose);
      world.updateSingleAabb(e->object.get());
      e->fresh = false;
    }
    for (auto& [r, b] : bodies) {
      if (!b->body) continue;
      const Transform* t = r->transform();
      const glm::vec3 pos = t->position();
      const glm::quat rot = t->rotation();
      b->body->setUserIndex2(r->gameObject()->layer());
      const bool moved = !b->written || pos != b->writtenPos || rot != b->writtenRot;
      if (r->isKinematic() || moved) {
        btTransform pose(ToBt(rot), ToBt(pos + rot * b->com));
        b->body->setWorldTransform(pose);
        b->body->setInterpolationWorldTransform(pose);
        world.updateSingleAabb(b->body.get());
        if (!r->isKinematic()) {
          b->prevPos = b->curPos = pos;
          b->prevRot = b->curRot = rot;
          b->writtenPos = pos;
          b->writtenRot = rot;
          b->written = true;
        }
      }
    }
  }

  // Bodies moved in the step: their broadphase bounds follow before any query.
  void RefreshBodyBounds() {
    for (auto& [r, b] : bodies)
      if (b->body && !r->isKinematic()) world.updateSingleAabb(b->body.get());
  }

  void PushMotion() {
    for (auto& [r, b] : bodies) {
      Rigidbody* rb = b->rb;
      if (!b->body || rb->isKinematic()) continue;
      btRigidBody* body = b->body.get();
      if (rb->velocityDirty_) {
        body->setLinearVelocity(ToBt(rb->velocity_));
        body->setAngularVelocity(ToBt(rb->angularVelocity_));
        rb->velocityDirty_ = false;
      }
      if (rb->pendingForce_ != glm::vec3(0.0f)) body->applyCentralForce(ToBt(rb->pendingForce_));
      if (rb->pendingTorque_ != glm::vec3(0.0f)) body->applyTorque(ToBt(rb->pendingTorque_));
      if (rb->pendingAngularImpulse_ != glm::vec3(0.0f)) body->applyTorqueImpulse(ToBt(rb->pendingAngularImpulse_));
      rb->pendingForce_ = rb->pendingTorque_ = rb->pendingAngularImpulse_ = glm::vec3(0.0f);
    }
  }

  void PullMotion() {
    for (auto& [r, b] : bodies) {
      Rigidbody* rb = b->rb;
      if (!b->body || rb->isKinematic()) continue;
      const btTransform& pose = b->body->getWorldTransform();
      const glm::quat rot = ToGlm(pose.getRotation());
      const glm::vec3 pos = ToGlm(pose.getOrigin()) - rot * b->com;
      b->prevPos = b->curPos;
      b->prevRot = b->curRot;
      b->curPos = pos;
      b->curRot = rot;
      rb->velocity_ = ToGlm(b->body->getLinearVelocity());
      rb->angularVelocity_ = ToGlm(b->body->getAngularVelocity());
      if (rb->interpolation() == RigidbodyInterpolation::None) Write(*b, pos, rot);
    }
  }

  void Write(BodyEntry& b, const glm::vec3& pos, const glm::quat& rot) {
    b.rb->transform()->SetPositionAndRotation(pos, rot);
    // Read back what the transform holds, so the hand-moved check compares like with like.
    b.writtenPos = b.rb->transform()->position();
    b.writtenRot = b.rb->transform()->rotation();
    b.written = true;
  }

  // ---- contacts -------------------------------------------------------------------------

  Collider* ColliderOf(const btCollisionObject* obj, int index) const {
    if (obj->getUserIndex() == kColliderObject) return static_cast<ColliderEntry*>(obj->getUserPointer())->collider;
    if (obj->getUserIndex() != kBodyObject) return nullptr;
    const auto* b = static_cast<BodyEntry*>(obj->getUserPointer());
    if (b->children.empty()) return nullptr;
    if (index >= 0 && index < static_cast<int>(b->children.size())) return b->children[index]->collider;
    return b->children[0]->collider;
  }

  std::map<PairKey, Contact> Gather() const {
    std::map<PairKey, Contact> now;
    const int count = dispatcher.getNumManifolds();
    for (int m = 0; m < count; ++m) {
      const btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(m);
      const btCollisionObject* o0 = mf->getBody0();
      const btCollisionObject* o1 = mf->getBody1();
      for (int p = 0; p < mf->getNumContacts(); ++p) {
        const btManifoldPoint& pt = mf->getContactPoint(p);
        if (pt.getDistance() > 0) continue;  // near misses within the margin are not touches
        Collider* a = ColliderOf(o0, pt.m_index0);
        Collider* b = ColliderOf(o1, pt.m_index1);
        if (!a || !b || a == b) continue;
        PairKey key{std::min(a->GetInstanceID(), b->GetInstanceID()), std::max(a->GetInstanceID(), b->GetInstanceID())};
        Contact& c = now[key];
        if (!c.a) {
          const bool aFirst = a->GetInstanceID() < b->GetInstanceID();
          c.a = aFirst ? a : b;
          c.b = aFirst ? b : a;
          c.trigger = a->isTrigger() || b->isTrigger();
          const btRigidBody* r0 = btRigidBody::upcast(o0);
          const btRigidBody* r1 = btRigidBody::upcast(o1);
          glm::vec3 v0 = r0 ? ToGlm(r0->getLinearVelocity()) : glm::vec3(0.0f);
          glm::vec3 v1 = r1 ? ToGlm(r1->getLinearVelocity()) : glm::vec3(0.0f);
          c.relativeVelocity = aFirst ? v0 - v1 : v1 - v0;
        }
        if (!c.trigger) {
          // Bullet's normal on B points from B to A.
          const bool aIs0 = c.a.Get() == a;
          const glm::vec3 n = ToGlm(pt.m_normalWorldOnB) * (aIs0 ? 1.0f : -1.0f);
          c.points.push_back({ToGlm(aIs0 ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB()), n, pt.getDistance()});
        }
      }
    }
    return now;
  }
};

// ---- dispatch --------------------------------------------------------------------------

namespace {

enum class Phase { Enter, Stay, Exit };

// Every component of the collider's object, and of its body's object when that differs;
// taken as refs first, since a handler may destroy or add components.
std::vector<Ref<Component>> Receivers(Collider* c) {
  std::vector<Ref<Component>> out;
  std::vector<GameObject*> objects{c->gameObject()};
  if (Rigidbody* rb = c->attachedRigidbody(); rb && rb->gameObject() != c->gameObject())
    objects.push_back(rb->gameObject());
  for (GameObject* go : objects) {
    if (!go->activeInHierarchy()) continue;
    for (const auto& comp : go->components()) out.emplace_back(comp.get());
  }
  return out;
}

void SendTrigger(Collider* self, Collider* other, Phase phase) {
  for (const Ref<Component>& r : Receivers(self)) {
    Component* comp = r.Get();
    if (!comp || !other || other->IsDestroyed()) continue;
    if (phase == Phase::Enter) comp->OnTriggerEnter(other);
    else if (phase == Phase::Stay) comp->OnTriggerStay(other);
    else comp->OnTriggerExit(other);
  }
}

void SendCollision(Collider* self, const Collision& c, Phase phase) {
  if (phase == Phase::Stay) return;
  for (const Ref<Component>& r : Receivers(self)) {
    Component* comp = r.Get();
    if (!comp) continue;
    if (phase == Phase::Enter) comp->OnCollisionEnter(c);
    else comp->OnCollisionExit(c);
  }
}

Collision MakeCollision(Collider* other, const glm::vec3& relativeVelocity, std::vector<ContactPoint> points) {
  Collision c;
  c.collider = other;
  c.gameObject = other->gameObject();
  c.rigidbody = other->attachedRigidbody();
  c.relativeVelocity = relativeVelocity;
  c.contacts = std::move(points);
  return c;
}

void Deliver(const Contact& c, Phase phase) {
  Collider* a = c.a.Get();
  Collider* b = c.b.Get();
  if (!a || !b) return;
  if (c.trigger) {
    SendTrigger(a, b, phase);
    if (c.b.Get() && c.a.Get()) SendTrigger(b, a, phase);
    return;
  }
  SendCollision(a, MakeCollision(b, c.relativeVelocity, c.points), phase);
  if (!c.a.Get() || !c.b.Get()) return;
  std::vector<ContactPoint> flipped = c.points;
  for (auto& p : flipped) p.normal = -p.normal;
  SendCollision(b, MakeCollision(a, -c.relativeVelocity, std::move(flipped)), phase);
}

}  // namespace

// ---- PhysicsWorld ----------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>()), engine_(engine) {
  fixedHook_ = engine.AddHook(FramePhase::FixedUpdate, [this] { Step(engine_.time().fixedDeltaTime); });
  // Interpolated bodies are drawn between their last two steps, by how far the frame's time
  // has run past the last step.
  drawHook_ = engine.AddHook(
      FramePhase::Update,
      [this] {
        const TimeState& t = engine_.time();
        const float alpha = t.fixedDeltaTime > 0
                                ? static_cast<float>(std::clamp((t.time - t.fixedTime) / t.fixedDeltaTime, 0.0, 1.0))
                                : 1.0f;
        for (auto& [r, b] : impl_->bodies) {
          if (!b->body || r->isKinematic() || r->interpolation() != RigidbodyInterpolation::Interpolate) continue;
          // A transform moved by hand this frame wins over the blend: the next step teleports.
          const Transform* t = r->transform();
          if (b->written && (t->position() != b->writtenPos || t->rotation() != b->writtenRot)) continue;
          impl_->Write(*b, glm::mix(b->prevPos, b->curPos, alpha), glm::slerp(b->prevRot, b->curRot, alpha));
        }
      },
      -1000);
}

PhysicsWorld::~PhysicsWorld() {
  engine_.RemoveHook(fixedHook_);
  engine_.RemoveHook(drawHook_);
}

PhysicsWorld& PhysicsWorld::Current() { return Engine::Current().GetSubsystem<PhysicsWorld>(); }

void PhysicsWorld::Add(Collider* collider) {
  auto& slot = impl_->colliders[collider];
  if (!slot) {
    slot = std::make_unique<ColliderEntry>();
    slot->collider = collider;
  }
  impl_->MarkCollider(slot.get(), true);
}

void PhysicsWorld::Remove(Collider* collider) {
  auto it = impl_->colliders.find(collider);
  if (it == impl_->colliders.end()) return;
  ColliderEntry* e = it->second.get();
  impl_->Detach(*e);
  impl_->RemoveStandalone(*e);
  auto& dc = impl_->dirtyColliders;
  dc.erase(std::remove(dc.begin(), dc.end(), e), dc.end());
  // A body still holding the shape is rebuilt before the shape goes.
  for (auto& [r, b] : impl_->bodies)
    if (b->compound && b->body) {
      for (int k = 0; k < b->compound->getNumChildShapes(); ++k)
        if (b->compound->getChildShape(k) == e->shape.get()) {
          impl_->world.removeRigidBody(b->body.get());
          b->body.reset();
          b->compound.reset();
          impl_->MarkBody(b.get());
          break;
        }
    }
  // Touches end silently, as in the common engine: no exit for a collider that went away.
  for (auto c = impl_->contacts.begin(); c != impl_->contacts.end();) {
    if (c->second.a.Get() == collider || c->second.b.Get() == collider) c = impl_->contacts.erase(c);
    else ++c;
  }
  impl_->colliders.erase(it);
}

void PhysicsWorld::Add(Rigidbody* body) {
  auto& slot = impl_->bodies[body];
  if (!slot) {
    slot = std::make_unique<BodyEntry>();
    slot->rb = body;
  }
  impl_->MarkBody(slot.get());
  // Colliders at and below it now move with it.
  for (Collider* c : body->gameObject()->GetComponentsInChildren<Collider>(true)) {
    auto it = impl_->colliders.find(c);
    if (it != impl_->colliders.end()) impl_->MarkCollider(it->second.get(), false);
  }
}

void PhysicsWorld::Remove(Rigidbody* body) {
  auto it = impl_->bodies.find(body);
  if (it == impl_->bodies.end()) return;
  BodyEntry* b = it->second.get();
  if (b->body) impl_->world.removeRigidBody(b->body.get());
  for (ColliderEntry* e : b->children) {
    e->body = nullptr;
    impl_->MarkCollider(e, false);
  }
  auto& db = impl_->dirtyBodies;
  db.erase(std::remove(db.begin(), db.end(), b), db.end());
  impl_->bodies.erase(it);
}

void PhysicsWorld::MarkDirty(Collider* collider) {
  auto it = impl_->colliders.find(collider);
  if (it != impl_->colliders.end()) impl_->MarkCollider(it->second.get(), true);
}

void PhysicsWorld::MarkDirty(Rigidbody* body) {
  auto it = impl_->bodies.find(body);
  if (it != impl_->bodies.end()) impl_->MarkBody(it->second.get());
}

void PhysicsWorld::Step(float dt) {
  if (dt <= 0) return;
  impl_->Prepare();
  impl_->SyncPoses();
  impl_->PushMotion();
  // No sub-steps: exactly one step of dt, as the frame loop already counts fixed steps.
  impl_->world.stepSimulation(dt, 0, dt);
  ++stepCount_;
  impl_->PullMotion();
  impl_->RefreshBodyBounds();
  impl_->syncedFrame = -1;

  std::map<PairKey, Contact> now = impl_->Gather();
  std::map<PairKey, Contact> before = std::move(impl_->contacts);
  impl_->contacts = now;
  for (const auto& [key, c] : now) Deliver(c, before.count(key) ? Phase::Stay : Phase::Enter);
  for (const auto& [key, c] : before)
    if (!now.count(key)) Deliver(c, Phase::Exit);
}

void PhysicsWorld::SyncTransforms() {
  impl_->Prepare();
  impl_->SyncPoses();
  impl_->syncedFrame = engine_.time().frameCount;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                                const glm::quat& orientation, uint32_t layerMask,
                                                QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  const glm::vec3 half = glm::abs(halfExtents);
  if (half.x <= 0 && half.y <= 0 && half.z <= 0) return out;
  // Objects move in Update: place them once per frame before the first query.
  if (impl_->syncedFrame != engine_.time().frameCount || !impl_->dirtyColliders.empty() || !impl_->dirtyBodies.empty())
    SyncTransforms();

  const glm::vec3 h = glm::max(half, glm::vec3(1e-6f));
  btBoxShape box(ToBt(h));
  // A tiny margin: the query box is only rounded at its edges by this much.
  box.setMargin(std::min(1e-4f, std::min({h.x, h.y, h.z}) * 0.5f));
  btCollisionObject query;
  query.setCollisionShape(&box);
  query.setWorldTransform(btTransform(ToBt(glm::normalize(orientation)), ToBt(center)));
  btVector3 lo, hi;
  box.getAabb(query.getWorldTransform(), lo, hi);

  struct Candidates : btBroadphaseAabbCallback {
    std::vector<btCollisionObject*> objects;
    bool process(const btBroadphaseProxy* proxy) override {
      objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
      return true;
    }
  } candidates;
  impl_->broadphase.aabbTest(lo, hi, candidates);

  const btTransform& queryPose = query.getWorldTransform();
  const btScalar queryInside = MarginInside(&box);
  // Exact touch of the query box and one convex shape at `pose`: the margin-free distance,
  // corrected by the margins each shape keeps inside its surface, is at most zero.
  const btTransform queryInverse = queryPose.inverse();
  // Distance from a point to the query box, measured in the box's frame.
  auto boxDistance = [&](const btVector3& world) {
    const btVector3 p = queryInverse * world;
    const btVector3 d(std::max(btFabs(p.x()) - h.x, btScalar(0)), std::max(btFabs(p.y()) - h.y, btScalar(0)),
                      std::max(btFabs(p.z()) - h.z, btScalar(0)));
    return d.length();
  };
  auto touches = [&](const ColliderEntry& e, const btCollisionShape* shape, const btTransform& pose) {
    if (e.kind == ColliderShape::Kind::Sphere) return boxDistance(pose.getOrigin()) <= e.outerRadius;
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 localCenter = (lo + hi) * btScalar(0.5);
    // The ball around the shape's bounds rejects most far candidates for the price of a point.
    if (boxDistance(pose * localCenter) > ((hi - lo) * btScalar(0.5)).length()) return false;
    if (e.kind == ColliderShape::Kind::Box) {
      // Two boxes: the separating-axis test is the exact answer.
      btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      return BoxesOverlap(queryPose.getOrigin(), queryPose.getBasis(), ToBt(h), pose.getOrigin(), pose.getBasis(), half);
    }
    if (!BoxesOverlap(queryPose.getOrigin(), queryPose.getBasis(), ToBt(h), pose * localCenter, pose.getBasis(),
                      (hi - lo) * btScalar(0.5)))
      return false;
    if (e.kind == ColliderShape::Kind::ConvexMesh) {
      const btScalar d = boxDistance(pose * ToBt(e.sphereCenter));
      if (d <= e.innerRadius) return true;
      if (d > e.outerRadius) return false;
    }
    if (!shape->isConvex()) return true;
    btGjkEpaSolver2::sResults r;
    const btVector3 guess = pose.getOrigin() - queryPose.getOrigin();
    if (btGjkEpaSolver2::Distance(&box, queryPose, static_cast<const btConvexShape*>(shape), pose, guess, r))
      return r.distance <= queryInside + MarginInside(shape) + btScalar(1e-6);
    // Inside: the margin-free cores already overlap. A failed run means touching.
    return true;
  };

  auto accept = [&](const Collider* c) {
    if (!c || !c->isActiveAndEnabled()) return false;
    if (!(layerMask & (1u << (c->gameObject()->layer() & 31)))) return false;
    return !(c->isTrigger() && triggers == QueryTriggerInteraction::Ignore);
  };

  for (btCollisionObject* obj : candidates.objects) {
    if (obj->getUserIndex() == kColliderObject) {
      Collider* c = static_cast<ColliderEntry*>(obj->getUserPointer())->collider;
      const auto* e = static_cast<ColliderEntry*>(obj->getUserPointer());
      if (accept(c) && touches(*e, obj->getCollisionShape(), obj->getWorldTransform())) out.push_back(c);
    } else if (obj->getUserIndex() == kBodyObject) {
      const auto* b = static_cast<BodyEntry*>(obj->getUserPointer());
      if (!b->compound) continue;
      for (size_t k = 0; k < b->children.size() && static_cast<int>(k) < b->compound->getNumChildShapes(); ++k) {
        Collider* c = b->children[k]->collider;
        if (!accept(c)) continue;
        const btTransform pose = obj->getWorldTransform() * b->compound->getChildTransform(static_cast<int>(k));
        if (touches(*b->children[k], b->compound->getChildShape(static_cast<int>(k)), pose)) out.push_back(c);
      }
    }
  }
  return out;
}

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  impl_->gravity = g;
  impl_->world.setGravity(ToBt(g));
  for (auto& [r, b] : impl_->bodies)
    if (b->body && r->useGravity() && !r->isKinematic()) b->body->setGravity(ToBt(g));
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Error("Physics: layer outside 0..31 in IgnoreLayerCollision");
    return;
  }
  auto set = [&](int x, int y) {
    if (ignore) impl_->matrix[x] &= ~(1u << y);
    else impl_->matrix[x] |= (1u << y);
  };
  set(a, b);
  set(b, a);
  // Pairs found before the change would otherwise live on until they separate.
  struct Cleaner : btOverlapCallback {
    const LayerFilter* filter;
    bool processOverlap(btBroadphasePair& pair) override {
      return !filter->needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
    }
  } cleaner;
  cleaner.filter = &impl_->filter;
  impl_->world.getPairCache()->processAllOverlappingPairs(&cleaner, &impl_->dispatcher);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return !(impl_->matrix[a] & (1u << b));
}

bool PhysicsWorld::BodyCenterOfMass(Rigidbody* body, glm::vec3& worldCom) {
  impl_->Prepare();
  auto it = impl_->bodies.find(body);
  if (it == impl_->bodies.end() || !it->second->body) return false;
  const Transform* t = body->transform();
  worldCom = t->position() + t->rotation() * it->second->com;
  return true;
}

bool PhysicsWorld::BodyBounds(Rigidbody* body, glm::vec3& min, glm::vec3& max) {
  impl_->Prepare();
  auto it = impl_->bodies.find(body);
  if (it == impl_->bodies.end() || !it->second->body || it->second->children.empty()) return false;
  const BodyEntry& b = *it->second;
  const Transform* t = body->transform();
  const glm::quat r = t->rotation();
  btVector3 lo, hi;
  b.compound->getAabb(btTransform(ToBt(r), ToBt(t->position() + r * b.com)), lo, hi);
  min = ToGlm(lo);
  max = ToGlm(hi);
  return true;
}

bool PhysicsWorld::BodyPose(const Rigidbody* body, glm::vec3& position, glm::quat& rotation) const {
  auto it = impl_->bodies.find(body);
  if (it == impl_->bodies.end() || !it->second->body) return false;
  position = it->second->curPos;
  rotation = it->second->curRot;
  return true;
}

bool PhysicsWorld::ColliderBounds(const Collider* collider, glm::vec3& min, glm::vec3& max) const {
  auto it = impl_->colliders.find(collider);
  if (it == impl_->colliders.end() || !it->second->shape) return false;
  const ColliderEntry& e = *it->second;
  btTransform pose;
  if (e.object) {
    pose = e.object->getWorldTransform();
  } else if (e.body && e.body->body && e.body->compound && e.child >= 0 && e.child < e.body->compound->getNumChildShapes()) {
    pose = e.body->body->getWorldTransform() * e.body->compound->getChildTransform(e.child);
  } else {
    return false;
  }
  btVector3 lo, hi;
  e.shape->getAabb(pose, lo, hi);
  min = ToGlm(lo);
  max = ToGlm(hi);
  return true;
}

}  // namespace engine
