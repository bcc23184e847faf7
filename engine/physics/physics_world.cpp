/*
 * Keeps a Bullet world in step with the engine's colliders and bodies. Changes only queue entries
 * on two dirty lists; Prepare drains them, colliders before bodies, and SyncPoses then copies
 * transforms into Bullet. A step adds pending velocities and forces, simulates, reads the poses
 * back, and compares the touching pairs with the previous step's to deliver enter, stay and exit.
 * Box queries sync first if needed, take candidates from the broadphase and test each shape.
 * Bullet holds raw pointers to shapes and entries, so objects must leave the world before what
 * they point at is freed.
 */
#include "engine/physics/physics_world.h"

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

#include "engine/physics/detail/collider_geometry.h"
#include "engine/physics/detail/contact_events.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

namespace engine {

using physics_detail::BuildColliderGeometry;
using physics_detail::ColliderGeometry;
using physics_detail::Contact;
using physics_detail::ContactPhase;
using physics_detail::Deliver;
using physics_detail::QueryBox;
using physics_detail::ToBt;
using physics_detail::ToGlm;
using physics_detail::Touches;

namespace {

// Tags in btCollisionObject::userIndex: what the user pointer points at.
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

}  // namespace

struct BodyEntry;

// Bullet's user pointers, the dirty lists and BodyEntry::children hold this entry's address, so
// the map owns it through a unique_ptr and it must not be copied or moved. The base's shape must
// outlive the object or compound that uses it.
struct ColliderEntry : ColliderGeometry {
  Collider* collider = nullptr;
  std::unique_ptr<btCollisionObject> object;  // when not part of a body
  BodyEntry* body = nullptr;
  // Index in the body's compound, written by Rebuild and not reset by Detach, so it means
  // something only while body is set and built.
  int child = -1;
  bool shapeDirty = true;
  // Starts true although the entry is in no list yet; MarkCollider allows for that.
  bool assignDirty = true;
  bool fresh = true;  // bounds not yet given to the broadphase
};

struct BodyEntry {
  Rigidbody* rb = nullptr;
  // After Rebuild, children[k] is child k of the compound. ColliderOf and OverlapBox rely on this
  // match.
  std::vector<ColliderEntry*> children;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionShape> placeholder;  // a body with no colliders still falls
  std::unique_ptr<btRigidBody> body;
  // Bullet puts a body's origin at its centre of mass, so this offset is added on the way in and
  // taken off on the way out. With com (0,1,0), an unrotated object at (0,5,0) has its Bullet body
  // at (0,6,0).
  glm::vec3 com{0.0f};  // in the object's frame, unrotated
  glm::vec3 prevPos{0.0f}, curPos{0.0f};
  glm::quat prevRot{1, 0, 0, 0}, curRot{1, 0, 0, 0};
  // The last pose that physics wrote to the transform or accepted from it. A transform that
  // differs from it was moved by other code.
  glm::vec3 writtenPos{0.0f};
  glm::quat writtenRot{1, 0, 0, 0};
  bool written = false;
  bool dirty = true;
};

// Keeps the broadphase from pairing what never needs a narrow-phase test, and applies the
// layer matrix. Replaces Bullet's group and mask test entirely.
struct LayerFilter : btOverlapFilterCallback {
  // One row of 32 bits per layer, owned by Impl. Only row la is read for a pair, so the matrix has
  // to stay symmetric or the result would depend on the order of the proxies.
  const uint32_t* matrix = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
    const int la = a->getUserIndex2(), lb = b->getUserIndex2();
    // For layers 3 and 5 this tests bit 5 of row 3. A negative layer index skips the matrix and
    // lets the pair through to the next test.
    if (la >= 0 && lb >= 0 && !(matrix[la] & (1u << lb))) return false;
    const bool trigger = a->hasContactResponse() == false || b->hasContactResponse() == false;
    // Two static or kinematic objects cannot push each other, so their pair is dropped, unless one
    // has no contact response: a trigger must still notice a static collider that moves into it.
    return trigger || !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
  }
};

// Holds two instance ids, smaller first, so a pair has one key whichever object Bullet lists
// first: 7 and 3 give {3, 7}. The ordering also sets the order in which Step delivers events.
struct PairKey {
  int64_t a, b;
  bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

// Declaration order matters: the world takes pointers to the config, dispatcher, broadphase and
// solver, so they must be built before it and destroyed after it. Bodies are declared after
// colliders and so are freed before the shapes they use.
struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  LayerFilter filter;
  // Bit y of row x is set while layers x and y may meet; all pairs start allowed.
  uint32_t matrix[32];
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};

  std::unordered_map<const Collider*, std::unique_ptr<ColliderEntry>> colliders;
  std::unordered_map<const Rigidbody*, std::unique_ptr<BodyEntry>> bodies;
  std::vector<ColliderEntry*> dirtyColliders;
  std::vector<BodyEntry*> dirtyBodies;
  std::map<PairKey, Contact> contacts;  // touching at the last step
  // Frame of the last SyncTransforms; -1 makes the next box query sync again.
  int64_t syncedFrame = -1;

  Impl() {
    std::fill(std::begin(matrix), std::end(matrix), 0xFFFFFFFFu);
    filter.matrix = matrix;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(ToBt(gravity));
  }

  // The maps are destroyed before the world, whose own destructor still walks its object list, so
  // everything has to be taken out here first.
  ~Impl() {
    for (auto& [c, e] : colliders)
      if (e->object) world.removeCollisionObject(e->object.get());
    for (auto& [r, b] : bodies)
      if (b->body) world.removeRigidBody(b->body.get());
  }

  // ---- building -------------------------------------------------------------------------

  void BuildShape(ColliderEntry& e) {
    BuildColliderGeometry(*e.collider, e);
    e.shapeDirty = false;
  }

  // Returns null for a collider that should stand alone, which includes one whose attached body is
  // not registered. Add(Rigidbody*) marks the colliders beneath it so that this is decided again.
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

  // Only updates the bookkeeping. The body's compound keeps pointing at the shape until Rebuild,
  // so a caller about to free the shape must deal with the compound itself, as Remove does.
  void Detach(ColliderEntry& e) {
    if (!e.body) return;
    auto& ch = e.body->children;
    ch.erase(std::remove(ch.begin(), ch.end(), &e), ch.end());
    MarkBody(e.body);
    e.body = nullptr;
  }

  // A new entry is dirty without being queued, so the flag alone cannot tell whether it is in the
  // list. The search covers that case and keeps duplicates out, and it runs only for entries
  // already dirty.
  void MarkBody(BodyEntry* b) {
    if (!b->dirty) {
      b->dirty = true;
      dirtyBodies.push_back(b);
    } else if (std::find(dirtyBodies.begin(), dirtyBodies.end(), b) == dirtyBodies.end()) {
      dirtyBodies.push_back(b);
    }
  }

  // Pass shape as false when only the owner may have changed; the geometry is then kept. Queueing
  // follows the same scheme as MarkBody.
  void MarkCollider(ColliderEntry* e, bool shape) {
    if (shape) e->shapeDirty = true;
    if (!e->assignDirty) {
      e->assignDirty = true;
      dirtyColliders.push_back(e);
    } else if (std::find(dirtyColliders.begin(), dirtyColliders.end(), e) == dirtyColliders.end()) {
      dirtyColliders.push_back(e);
    }
  }

  // Works in a fixed order: geometry, then owner, then the Bullet object that suits the owner. It
  // may queue bodies, which is why Prepare runs it for the colliders before it rebuilds any body.
  void Refresh(ColliderEntry& e) {
    if (e.shapeDirty) {
      // A body holding the old shape must let go of it before it is freed.
      if (e.body) {
        // The rigid body points at the compound, so it leaves the world and is freed first.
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
    // Inside a body the compound carries the shape. A leftover standalone object would make
    // OverlapBox report the collider twice.
    if (e.body) {
      RemoveStandalone(e);
    } else if (!e.object) {
      auto obj = std::make_unique<btCollisionObject>();
      obj->setCollisionShape(e.shape.get());
      // Flags are set only at creation, so a change of isTrigger on a standalone collider takes
      // effect once MarkDirty has caused the old object to be dropped.
      int flags = btCollisionObject::CF_STATIC_OBJECT;
      if (e.collider->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      obj->setCollisionFlags(flags);
      // Static objects here move with their transforms: never let them fall asleep.
      obj->setActivationState(DISABLE_DEACTIVATION);
      obj->setUserIndex(kColliderObject);
      obj->setUserPointer(&e);
      // Layer, flags and pose are set before the object is added, because the broadphase may ask
      // LayerFilter about it as soon as it goes in.
      obj->setUserIndex2(e.collider->gameObject()->layer());
      obj->setWorldTransform(ColliderPose(e));
      world.addCollisionObject(obj.get());
      e.object = std::move(obj);
      e.fresh = true;
    }
    e.assignDirty = false;
  }

  // The offset is rotated but not scaled here, so it is taken to be in world units already.
  btTransform ColliderPose(const ColliderEntry& e) const {
    const Transform* t = e.collider->transform();
    const glm::quat r = t->rotation();
    return btTransform(ToBt(r), ToBt(t->position() + r * e.offset));
  }

  // Replaces the Bullet body with a new one made from the current children and Rigidbody settings.
  // Each child's shape, offset and volume must be up to date, so this runs only after the dirty
  // colliders have been refreshed.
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
      // Poses are taken relative to the body's position and rotation only. Scale plays no part, as
      // Bullet transforms cannot hold it.
      const glm::quat rr = inv * ct->rotation();
      const glm::vec3 rp = inv * (ct->position() - bodyPos);
      rel[k] = btTransform(ToBt(rr), ToBt(rp + rr * e.offset));
      const glm::vec3 com = rp + rr * e.localCom;
      // Volumes 3 and 1 centred at x = 0 and x = 4 give (3*0 + 1*4) / 4 = 1. The floor gives
      // shapes without volume a small weight, so the sum is above zero whenever there is a child.
      const double w = std::max(e.volume, 1e-9);
      comAcc += w * glm::dvec3(com);
      volAcc += w;
    }
    b.com = volAcc > 0 ? glm::vec3(comAcc / volAcc) : glm::vec3(0.0f);
    for (size_t k = 0; k < b.children.size(); ++k) {
      btTransform child = rel[k];
      // Moves the children so that the compound's origin is the centre of mass, the point Bullet
      // turns a body about. With the centre at x = 1, a child at x = 4 ends up at x = 3.
      child.setOrigin(child.getOrigin() - ToBt(b.com));
      b.compound->addChildShape(child, b.children[k]->shape.get());
      b.children[k]->child = static_cast<int>(k);
    }

    btCollisionShape* shape = b.compound.get();
    // The tiny sphere only gives Bullet something to compute inertia and bounds from. Its contact
    // response is switched off below, and ColliderOf returns null for such a body, so it causes no
    // events.
    if (b.children.empty()) {
      b.placeholder = std::make_unique<btSphereShape>(0.01f);
      shape = b.placeholder.get();
    }
    const bool kinematic = rb->isKinematic();
    // Bullet reads a mass of 0 as not dynamic. That suits kinematic bodies, while a dynamic one is
    // kept at 1e-6 or more so that it still moves.
    const float mass = kinematic ? 0.0f : std::max(rb->mass(), 1e-6f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) shape->calculateLocalInertia(mass, inertia);
    // There is no motion state: PullMotion reads the pose straight from the body.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody* body = b.body.get();
    body->setUserIndex(kBodyObject);
    body->setUserPointer(&b);
    body->setUserIndex2(rb->gameObject()->layer());
    body->setWorldTransform(btTransform(ToBt(bodyRot), ToBt(bodyPos + bodyRot * b.com)));
    body->setInterpolationWorldTransform(body->getWorldTransform());
    // Bullet's damping is the share of velocity lost per second and must lie in 0..1, while drag
    // has no upper limit. The mapping gives 0 for drag 0, 0.5 for drag 1 and 0.75 for drag 3.
    body->setDamping(rb->drag() / (1.0f + rb->drag()), rb->angularDrag() / (1.0f + rb->angularDrag()));
    if (b.children.empty()) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (kinematic) {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
      // A new Bullet body starts at rest, so the component's stored velocities are put back and a
      // body rebuilt in mid-flight keeps its motion.
      body->setLinearVelocity(ToBt(rb->velocity_));
      body->setAngularVelocity(ToBt(rb->angularVelocity_));
    }
    body->setActivationState(DISABLE_DEACTIVATION);
    if (!rb->useGravity()) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    world.addRigidBody(body);
    // Must follow addRigidBody, which gives the world's gravity to a dynamic body that lacks the
    // flag set above.
    body->setGravity(rb->useGravity() && !kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    rb->velocityDirty_ = false;

    // A body with no written pose has no history, so both ends of the blend start at its
    // transform. Otherwise the stored poses stay, and a rebuild does not break the interpolation.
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
      // An entry with this flag set is already queued.
      if (e->shapeDirty) continue;
      const glm::vec3 scale = glm::abs(c->transform()->lossyScale());
      // The tolerance grows with the scale, so rounding noise does not cause rebuilds: a scale of
      // 200 may drift by 0.0002, one of 1 or less by 0.000001. The sign of the current scale is
      // dropped first.
      bool stale = glm::any(glm::greaterThan(glm::abs(scale - e->scale), glm::vec3(1e-6f) * glm::max(scale, glm::vec3(1.0f))));
      if (e->mesh && e->mesh->version() != e->meshVersion) stale = true;
      if (stale) MarkCollider(e.get(), true);
    }
    // Colliders come first: Refresh adds to dirtyBodies and builds the shapes that Rebuild places
    // in compounds.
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
      // A collider inside a body has no object of its own and moves with the body.
      if (!e->object) continue;
      e->object->setUserIndex2(c->gameObject()->layer());
      const btTransform pose = ColliderPose(*e);
      // A fresh object already has the right pose, so without the flag it would be skipped here.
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
      // An interpolated body's transform shows a blend, not Bullet's pose. As Write recorded that
      // blend, it does not count as moved and the simulated pose is left alone.
      const bool moved = !b->written || pos != b->writtenPos || rot != b->writtenRot;
      if (r->isKinematic() || moved) {
        btTransform pose(ToBt(rot), ToBt(pos + rot * b->com));
        b->body->setWorldTransform(pose);
        b->body->setInterpolationWorldTransform(pose);
        world.updateSingleAabb(b->body.get());
        if (!r->isKinematic()) {
          // Both ends of the blend jump to the new place, or the body would be drawn sliding there
          // from the old one. Its velocity is kept.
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
    // Bullet computes bounds before it moves the bodies within a step, so afterwards they lag by
    // that step's motion. Kinematic bodies got theirs in SyncPoses.
    for (auto& [r, b] : bodies)
      if (b->body && !r->isKinematic()) world.updateSingleAabb(b->body.get());
  }

  void PushMotion() {
    for (auto& [r, b] : bodies) {
      Rigidbody* rb = b->rb;
      if (!b->body || rb->isKinematic()) continue;
      btRigidBody* body = b->body.get();
      // Velocities go in before the impulses, because setting the angular velocity afterwards
      // would wipe out what applyTorqueImpulse added.
      if (rb->velocityDirty_) {
        body->setLinearVelocity(ToBt(rb->velocity_));
        body->setAngularVelocity(ToBt(rb->angularVelocity_));
        rb->velocityDirty_ = false;
      }
      // Forces act over the whole step: 10 on a mass of 2 for 0.02 s adds 10 / 2 * 0.02 = 0.1 to
      // the speed. The pending sums are cleared below so that they count for one step only.
      if (rb->pendingForce_ != glm::vec3(0.0f)) body->applyCentralForce(ToBt(rb->pendingForce_));
      if (rb->pendingTorque_ != glm::vec3(0.0f)) body->applyTorque(ToBt(rb->pendingTorque_));
      if (rb->pendingAngularImpulse_ != glm::vec3(0.0f)) body->applyTorqueImpulse(ToBt(rb->pendingAngularImpulse_));
      rb->pendingForce_ = rb->pendingTorque_ = rb->pendingAngularImpulse_ = glm::vec3(0.0f);
    }
  }

  // Undoes the centre of mass offset and shifts the pose history by one step. Only bodies without
  // interpolation get their transform written here; the draw hook writes the others.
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

  // Physics must move a body's transform through here, or SyncPoses would take the new pose for a
  // move by hand and teleport the body to it.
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
    // For a compound, the contact's index names the child. An index outside the list, such as -1,
    // falls back to the first child.
    if (index >= 0 && index < static_cast<int>(b->children.size())) return b->children[index]->collider;
    return b->children[0]->collider;
  }

  // Merges Bullet's manifolds into one Contact per pair of colliders, since two bodies with
  // several colliders can touch through more than one pair. Must run after the simulation step and
  // before anything removes objects.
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
        // The first touching point of a pair fills in who is involved; later points only add to
        // the list. The collider with the lower id becomes c.a.
        if (!c.a) {
          const bool aFirst = a->GetInstanceID() < b->GetInstanceID();
          c.a = aFirst ? a : b;
          c.b = aFirst ? b : a;
          c.trigger = a->isTrigger() || b->isTrigger();
          const btRigidBody* r0 = btRigidBody::upcast(o0);
          const btRigidBody* r1 = btRigidBody::upcast(o1);
          glm::vec3 v0 = r0 ? ToGlm(r0->getLinearVelocity()) : glm::vec3(0.0f);
          glm::vec3 v1 = r1 ? ToGlm(r1->getLinearVelocity()) : glm::vec3(0.0f);
          // Velocity of c.a as seen from c.b. Standalone colliders count as still, so a body
          // moving at (0,-3,0) onto one gives (0,-3,0) if the body's collider has the lower id and
          // (0,3,0) if not.
          c.relativeVelocity = aFirst ? v0 - v1 : v1 - v0;
        }
        if (!c.trigger) {
          // Bullet's normal on B points from B to A.
          const bool aIs0 = c.a.Get() == a;
          // Flipping when c.a belongs to the second object makes the normal point from c.b to c.a
          // in both cases. Trigger pairs carry no points.
          const glm::vec3 n = ToGlm(pt.m_normalWorldOnB) * (aIs0 ? 1.0f : -1.0f);
          c.points.push_back({ToGlm(aIs0 ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB()), n, pt.getDistance()});
        }
      }
    }
    return now;
  }
};

// ---- PhysicsWorld ----------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>()), engine_(engine) {
  fixedHook_ = engine.AddHook(FramePhase::FixedUpdate, [this] { Step(engine_.time().fixedDeltaTime); });
  // Interpolated bodies are drawn between their last two steps, by how far the frame's time
  // has run past the last step.
  drawHook_ = engine.AddHook(
      FramePhase::Update,
      [this] {
        const TimeState& t = engine_.time();
        // With steps of 0.02, a frame at 1.01 after a step at 1.00 gives 0.5, halfway between the
        // last two poses. Drawn motion therefore trails the simulation by up to one step.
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

// Both hooks capture this and use impl_, so they must be gone before the members are destroyed.
PhysicsWorld::~PhysicsWorld() {
  engine_.RemoveHook(fixedHook_);
  engine_.RemoveHook(drawHook_);
}

PhysicsWorld& PhysicsWorld::Current() { return Engine::Current().GetSubsystem<PhysicsWorld>(); }

// Only queues the collider; its Bullet object appears at the next Prepare. Adding one twice keeps
// the single entry and rebuilds its shape.
void PhysicsWorld::Add(Collider* collider) {
  auto& slot = impl_->colliders[collider];
  if (!slot) {
    slot = std::make_unique<ColliderEntry>();
    slot->collider = collider;
  }
  impl_->MarkCollider(slot.get(), true);
}

// Everything that refers to the entry or its shape lets go first: owner, world, dirty list,
// compounds and stored contacts. Erasing the map entry comes last because it frees the shape.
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
      // Detach has already cleared the link to the owner, so the compound is found by looking for
      // the shape itself. The body is built again at the next Prepare.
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
    // Colliders not registered yet are skipped; they find this body through OwnerBody when they
    // are added. The shapes stay, as only the owner may change.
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
    // The link is cleared directly because Detach would erase from the list being walked. The next
    // Prepare gives each collider a new owner or an object of its own.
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
  // A zero or negative step changes nothing: pending forces stay queued and no contact events are
  // sent.
  if (dt <= 0) return;
  impl_->Prepare();
  impl_->SyncPoses();
  impl_->PushMotion();
  // No sub-steps: exactly one step of dt, as the frame loop already counts fixed steps.
  impl_->world.stepSimulation(dt, 0, dt);
  ++stepCount_;
  impl_->PullMotion();
  impl_->RefreshBodyBounds();
  // PullMotion may have moved transforms that trigger colliders follow, and their Bullet poses are
  // now behind, so the next query has to sync.
  impl_->syncedFrame = -1;

  std::map<PairKey, Contact> now = impl_->Gather();
  std::map<PairKey, Contact> before = std::move(impl_->contacts);
  // Stored before delivery, so that a Remove called from a handler can drop its pairs from
  // impl_->contacts while the loops below walk their own copies. If A and B touched before and B
  // and C touch now, C gets Enter, B Stay and A Exit.
  impl_->contacts = now;
  for (const auto& [key, c] : now) Deliver(c, before.count(key) ? ContactPhase::Stay : ContactPhase::Enter);
  for (const auto& [key, c] : before)
    if (!now.count(key)) Deliver(c, ContactPhase::Exit);
}

void PhysicsWorld::SyncTransforms() {
  impl_->Prepare();
  impl_->SyncPoses();
  impl_->syncedFrame = engine_.time().frameCount;
}

// Syncs at most once per frame unless something is dirty or a step has run, so an object moved
// after the frame's first query is found at its old place until SyncTransforms is called. Results
// come in broadphase order, not by distance.
std::vector<Collider*> PhysicsWorld::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                                const glm::quat& orientation, uint32_t layerMask,
                                                QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  const glm::vec3 half = glm::abs(halfExtents);
  // Negative extents count as positive, and only a box with no size at all finds nothing. A flat
  // one such as (1,0,1) is thickened to 1e-6 below and still works.
  if (half.x <= 0 && half.y <= 0 && half.z <= 0) return out;
  // Objects move in Update: place them once per frame before the first query.
  if (impl_->syncedFrame != engine_.time().frameCount || !impl_->dirtyColliders.empty() || !impl_->dirtyBodies.empty())
    SyncTransforms();

  const glm::vec3 h = glm::max(half, glm::vec3(1e-6f));
  btBoxShape box(ToBt(h));
  // A tiny margin: the query box is only rounded at its edges by this much.
  box.setMargin(std::min(1e-4f, std::min({h.x, h.y, h.z}) * 0.5f));
  // Never added to the world; it only pairs the box with its pose.
  btCollisionObject query;
  query.setCollisionShape(&box);
  query.setWorldTransform(btTransform(ToBt(glm::normalize(orientation)), ToBt(center)));
  btVector3 lo, hi;
  box.getAabb(query.getWorldTransform(), lo, hi);

  // Compares bounds only, so it can collect objects the box does not touch; Touches sorts them out
  // later. They are gathered first and tested once the tree walk is over.
  struct Candidates : btBroadphaseAabbCallback {
    std::vector<btCollisionObject*> objects;
    bool process(const btBroadphaseProxy* proxy) override {
      objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
      return true;
    }
  } candidates;
  impl_->broadphase.aabbTest(lo, hi, candidates);

  const QueryBox probe(box, query.getWorldTransform(), ToBt(h));

  auto accept = [&](const Collider* c) {
    if (!c || !c->isActiveAndEnabled()) return false;
    // The mask with 31 keeps the shift within the 32 bits of layerMask.
    if (!(layerMask & (1u << (c->gameObject()->layer() & 31)))) return false;
    return !(c->isTrigger() && triggers == QueryTriggerInteraction::Ignore);
  };

  for (btCollisionObject* obj : candidates.objects) {
    if (obj->getUserIndex() == kColliderObject) {
      Collider* c = static_cast<ColliderEntry*>(obj->getUserPointer())->collider;
      const auto* e = static_cast<ColliderEntry*>(obj->getUserPointer());
      if (accept(c) && Touches(probe, *e, obj->getCollisionShape(), obj->getWorldTransform())) out.push_back(c);
    } else if (obj->getUserIndex() == kBodyObject) {
      const auto* b = static_cast<BodyEntry*>(obj->getUserPointer());
      if (!b->compound) continue;
      // A hit on the body's bounds does not tell which collider is touched, so each child is
      // tested on its own, with its own layer and enabled state.
      for (size_t k = 0; k < b->children.size() && static_cast<int>(k) < b->compound->getNumChildShapes(); ++k) {
        Collider* c = b->children[k]->collider;
        if (!accept(c)) continue;
        const btTransform pose = obj->getWorldTransform() * b->compound->getChildTransform(static_cast<int>(k));
        if (Touches(probe, *b->children[k], b->compound->getChildShape(static_cast<int>(k)), pose)) out.push_back(c);
      }
    }
  }
  return out;
}

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  impl_->gravity = g;
  impl_->world.setGravity(ToBt(g));
  // Each Bullet body stores its own gravity, so those already built are updated here. Bodies built
  // later read the stored value in Rebuild.
  for (auto& [r, b] : impl_->bodies)
    if (b->body && r->useGravity() && !r->isKinematic()) b->body->setGravity(ToBt(g));
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Error("Physics: layer outside 0..31 in IgnoreLayerCollision");
    return;
  }
  // Called for both orders to keep the matrix symmetric: ignoring layers 3 and 5 clears bit 5 of
  // row 3 and bit 3 of row 5.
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
      // Returning true tells Bullet to delete the pair, so the pairs the filter now refuses are
      // removed.
      return !filter->needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
    }
  } cleaner;
  cleaner.filter = &impl_->filter;
  impl_->world.getPairCache()->processAllOverlappingPairs(&cleaner, &impl_->dispatcher);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  // Layers out of range count as not ignored, and unlike the setter this logs nothing.
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return !(impl_->matrix[a] & (1u << b));
}

// Prepare runs first so that colliders just added or changed count towards the centre. The result
// follows the transform's pose, not Bullet's, and worldCom is left alone on failure.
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
  // A body without colliders has no extent to report; its placeholder sphere does not count.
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

// Gives the pose stored from the last step or sync. For an interpolated body it can differ from
// the transform, which shows the blend.
bool PhysicsWorld::BodyPose(const Rigidbody* body, glm::vec3& position, glm::quat& rotation) const {
  auto it = impl_->bodies.find(body);
  if (it == impl_->bodies.end() || !it->second->body) return false;
  position = it->second->curPos;
  rotation = it->second->curRot;
  return true;
}

// Uses the poses Bullet holds and does not sync, so the bounds can lag behind a transform moved
// since. Returns false while the collider has no shape or is not yet placed in the world.
bool PhysicsWorld::ColliderBounds(const Collider* collider, glm::vec3& min, glm::vec3& max) const {
  auto it = impl_->colliders.find(collider);
  if (it == impl_->colliders.end() || !it->second->shape) return false;
  const ColliderEntry& e = *it->second;
  btTransform pose;
  if (e.object) {
    pose = e.object->getWorldTransform();
  } else if (e.body && e.body->body && e.body->compound && e.child >= 0 && e.child < e.body->compound->getNumChildShapes()) {
    // The body's pose times the child's pose relative to the centre of mass gives the collider's
    // pose in the world.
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
