/*
 * Connects colliders to the physics world and describes their shapes as plain data. Enabling a
 * collider adds it to the world and disabling removes it; in between, setters store their value
 * and call ShapeChanged to have it marked dirty. The shape() overrides only copy fields, unscaled,
 * into a ColliderShape.
 */
#include "engine/physics/collider.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics_world.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace engine {

Collider::Collider(const Collider& other) : Component(other), isTrigger_(other.isTrigger_) {}

Collider::~Collider() = default;

void Collider::SetIsTrigger(bool trigger) {
  // Setting the same value again must not cost a rebuild.
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
  if (!gameObject()) return nullptr;
  // The walk starts at the collider's own object and passes over disabled bodies, so an enabled
  // one higher up can still be found.
  for (const Transform* t = transform(); t != nullptr; t = t->parent()) {
    if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
  }
  return nullptr;
}

Bounds Collider::bounds() const {
  glm::vec3 lo, hi;
  if (isActiveAndEnabled() && Engine::HasCurrent() && PhysicsWorld::Current().ColliderBounds(this, lo, hi))
    return Bounds::FromMinMax(lo, hi);
  // Without a placement in the world, the result is a zero-size box at the object's position, or
  // at the origin when there is no transform.
  return Bounds(transform() ? transform()->position() : glm::vec3(0.0f), glm::vec3(0.0f));
}

void Collider::OnEnable() { PhysicsWorld::Current().Add(this); }

void Collider::OnDisable() {
  // Never build a world just to leave it (teardown may already have dropped it).
  if (!Engine::HasCurrent()) return;
  if (auto* world = Engine::Current().FindSubsystem<PhysicsWorld>()) world->Remove(this);
}

void Collider::ShapeChanged() {
  // A disabled collider needs no mark: OnEnable hands it over later with whatever values it then
  // holds.
  if (isActiveAndEnabled()) PhysicsWorld::Current().MarkDirty(this);
}

ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = center_;
  s.size = size_;
  return s;
}

ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.center = center_;
  s.radius = radius_;
  return s;
}

void CapsuleCollider::SetDirection(int axis) {
  // Any axis outside 0 to 2 becomes y, so 3 gives 1, not the nearest valid axis 2.
  direction_ = axis < 0 || axis > 2 ? 1 : axis;
  ShapeChanged();
}

ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = center_;
  s.radius = radius_;
  s.height = height_;
  s.direction = direction_;
  return s;
}

MeshRef MeshCollider::sharedMesh() const {
  if (mesh_) return mesh_;
  if (const auto* filter = GetComponent<MeshFilter>()) return filter->sharedMesh();
  return nullptr;
}

ColliderShape MeshCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::ConvexMesh;
  // Goes through sharedMesh() so the MeshFilter fallback applies; the result may still be null,
  // which BuildColliderGeometry turns into a tiny sphere.
  s.mesh = sharedMesh();
  return s;
}

}  // namespace engine
