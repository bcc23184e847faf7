// Rigidbody: puts its object under the physics simulation, stepped at 50 Hz in the frame
// loop's fixed steps.
//
// The body's shape is the colliders on its object and below. A kinematic body follows its
// transform and pushes others; a dynamic one moves its transform. Moving a dynamic body's
// transform by hand teleports it, keeping its velocity. Velocity changes and impulses act at
// once; forces and accelerations are spread over the next fixed step.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class Rigidbody : public Behaviour<Rigidbody> {
 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& other);
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float mass);
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  RigidbodyInterpolation interpolation() const { return interpolation_; }
  void SetInterpolation(RigidbodyInterpolation mode) { interpolation_ = mode; }

  const glm::vec3& velocity() const { return velocity_; }
  void SetVelocity(const glm::vec3& v);
  // Radians per second, world axes.
  const glm::vec3& angularVelocity() const { return angularVelocity_; }
  void SetAngularVelocity(const glm::vec3& w);

  // The body's pose at the last fixed step (not the blended drawn pose).
  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 worldCenterOfMass() const;

  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& position, ForceMode mode = ForceMode::Force);
  // A blast at `position`: full `force` at the centre falling off linearly to nothing at
  // `radius` (a radius of 0 means no fall-off), measured to the closest point of the body's
  // bounds and pushing from the blast towards the centre of mass. `upwardsModifier` lowers the
  // apparent centre, so bodies are also thrown upwards.
  void AddExplosionForce(float force, const glm::vec3& position, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  void OnEnable() override;
  void OnDisable() override;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  friend class PhysicsWorld;
  void Changed();

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;

  // Mirrors of the simulation, with what waits to be handed to it at the next step.
  glm::vec3 velocity_{0.0f};
  glm::vec3 angularVelocity_{0.0f};
  bool velocityDirty_ = false;
  glm::vec3 pendingForce_{0.0f};
  glm::vec3 pendingTorque_{0.0f};
  glm::vec3 pendingAngularImpulse_{0.0f};
};

}  // namespace engine
