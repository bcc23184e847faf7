/*
 * Holds a body's settings and velocities and queues the pushes that the simulation is to pick up.
 * Setters store a value and, for an enabled body, mark it dirty in PhysicsWorld, while velocities
 * raise their own flag instead. Forces and torques add up in pending members that nothing here
 * clears; PhysicsWorld reaches them as a friend. Pose queries ask the world first and fall back to
 * the transform when the body is disabled or the world has no answer.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"

#include <algorithm>

namespace engine {

// Pending forces, torques and angular impulses are not copied, so a clone does not repeat pushes
// meant for the original. The dirty flag starts set because the copied velocity has not yet been
// handed over for the new body.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Behaviour<Rigidbody>(other),
      mass_(other.mass_),
      drag_(other.drag_),
      angularDrag_(other.angularDrag_),
      useGravity_(other.useGravity_),
      isKinematic_(other.isKinematic_),
      interpolation_(other.interpolation_),
      velocity_(other.velocity_),
      angularVelocity_(other.angularVelocity_),
      velocityDirty_(true) {}

Rigidbody::~Rigidbody() = default;

void Rigidbody::SetMass(float mass) {
  // Written as a negated comparison so that NaN is refused along with zero and negatives; AddForce
  // divides by the mass.
  if (!(mass > 0.0f)) {
    Log::Error("Rigidbody::SetMass: mass must be positive");
    return;
  }
  mass_ = mass;
  Changed();
}

void Rigidbody::SetDrag(float drag) {
  drag_ = std::max(drag, 0.0f);
  Changed();
}

void Rigidbody::SetAngularDrag(float drag) {
  angularDrag_ = std::max(drag, 0.0f);
  Changed();
}

void Rigidbody::SetUseGravity(bool use) {
  if (use == useGravity_) return;
  useGravity_ = use;
  Changed();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  Changed();
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
  velocity_ = v;
  velocityDirty_ = true;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  angularVelocity_ = w;
  velocityDirty_ = true;
}

glm::vec3 Rigidbody::position() const {
  glm::vec3 p;
  glm::quat r;
  // `p` and `r` hold nothing usable until BodyPose returns true, hence the transform fallback.
  if (isActiveAndEnabled() && PhysicsWorld::Current().BodyPose(this, p, r)) return p;
  return transform()->position();
}

glm::quat Rigidbody::rotation() const {
  glm::vec3 p;
  glm::quat r;
  if (isActiveAndEnabled() && PhysicsWorld::Current().BodyPose(this, p, r)) return r;
  return transform()->rotation();
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
  glm::vec3 com;
  // The cast is needed because the query may have to build the body first.
  if (isActiveAndEnabled() && PhysicsWorld::Current().BodyCenterOfMass(const_cast<Rigidbody*>(this), com)) return com;
  return transform()->position();
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (isKinematic_) return;
  switch (mode) {
    case ForceMode::Force: pendingForce_ += force; break;
    case ForceMode::Acceleration: pendingForce_ += force * mass_; break;
    // An impulse is divided by the mass and added to the current velocity, so several in one frame
    // add up: 10 on a mass of 2 adds 5 per call.
    case ForceMode::Impulse: SetVelocity(velocity_ + force / mass_); break;
    case ForceMode::VelocityChange: SetVelocity(velocity_ + force); break;
  }
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (isKinematic_) return;
  switch (mode) {
    case ForceMode::Force: pendingTorque_ += torque; break;
    // Without the inertia here, acceleration-style torques go through as plain torques.
    case ForceMode::Acceleration: pendingTorque_ += torque * mass_; break;
    case ForceMode::Impulse: pendingAngularImpulse_ += torque; break;
    case ForceMode::VelocityChange: SetAngularVelocity(angularVelocity_ + torque); break;
  }
}

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& position, ForceMode mode) {
  AddForce(force, mode);
  const glm::vec3 arm = position - worldCenterOfMass();
  const glm::vec3 torque = glm::cross(arm, force);
  if (torque != glm::vec3(0.0f)) AddTorque(torque, mode);
}

void Rigidbody::AddExplosionForce(float force, const glm::vec3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (isKinematic_ || !isActiveAndEnabled()) return;
  PhysicsWorld& world = PhysicsWorld::Current();
  glm::vec3 com = transform()->position();
  // The result is ignored, which is why `com` is seeded with the transform's position, and the
  // bounds below with `com`.
  world.BodyCenterOfMass(this, com);
  glm::vec3 lo = com, hi = com;
  world.BodyBounds(this, lo, hi);
  // Distance to the body is measured to its closest point, so a blast inside it is at full
  // strength; the push itself runs from the (lowered) centre to the centre of mass.
  const glm::vec3 closest = glm::clamp(position, lo, hi);
  const float distance = glm::distance(closest, position);
  if (radius > 0.0f && distance > radius) return;
  // With a radius of 10 and a closest point 4 away the factor is 0.6, so a force of 100 pushes
  // with 60.
  const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
  glm::vec3 dir = com - (position - glm::vec3(0.0f, upwardsModifier, 0.0f));
  const float len = glm::length(dir);
  // A blast centred on the centre of mass has no direction to normalise, so it pushes straight up
  // instead of dividing by zero.
  dir = len > 1e-6f ? dir / len : glm::vec3(0.0f, 1.0f, 0.0f);
  AddForceAtPosition(dir * (force * falloff), closest, mode);
}

void Rigidbody::OnEnable() { PhysicsWorld::Current().Add(this); }

void Rigidbody::OnDisable() {
  // Never build a world just to leave it (teardown may already have dropped it).
  if (!Engine::HasCurrent()) return;
  if (auto* world = Engine::Current().FindSubsystem<PhysicsWorld>()) world->Remove(this);
}

void Rigidbody::Changed() {
  // A disabled body is not registered with the world, so its new value just stays in the member.
  if (isActiveAndEnabled()) PhysicsWorld::Current().MarkDirty(this);
}

}  // namespace engine
