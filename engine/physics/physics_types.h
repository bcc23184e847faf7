// Small value types of the physics module, shared by colliders, bodies and queries.
#pragma once

#include <glm/glm.hpp>

#include <vector>

namespace engine {

// How AddForce turns its argument into motion, as in the common engine API.
enum class ForceMode {
  Force,           // mass-aware, spread over the next fixed step
  Acceleration,    // ignores mass, spread over the next fixed step
  Impulse,         // mass-aware, at once
  VelocityChange,  // ignores mass, at once
};

// Interpolate draws a body's pose blended between the last two fixed steps, so motion looks
// smooth when frames and 50 Hz steps do not line up.
enum class RigidbodyInterpolation { None, Interpolate };

enum class QueryTriggerInteraction { Collide, Ignore };

class Collider;
class Rigidbody;
class GameObject;

struct ContactPoint {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // from the other collider towards this one
  float separation = 0.0f;
};

// What a component is told when its collider starts or stops touching a solid one.
struct Collision {
  Collider* collider = nullptr;  // the other collider
  GameObject* gameObject = nullptr;
  Rigidbody* rigidbody = nullptr;  // the other's body, if any
  glm::vec3 relativeVelocity{0.0f};
  std::vector<ContactPoint> contacts;
};

}  // namespace engine
