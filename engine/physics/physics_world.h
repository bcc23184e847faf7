// PhysicsWorld: one engine's simulation, built on first use as an engine subsystem.
//
// It steps in the frame loop's fixed-update hook (50 Hz of scaled time), writes body poses
// back to transforms (blended in the update phase for interpolated bodies), and delivers
// trigger and collision enter/stay/exit messages after each step. The physics library stays
// behind the Impl.
#pragma once

#include "engine/core/engine.h"
#include "engine/physics/physics_types.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <vector>

namespace engine {

class Collider;
class Rigidbody;

class PhysicsWorld final : public Subsystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  static PhysicsWorld& Current();

  // Registration, from the components' enable and disable.
  void Add(Collider* collider);
  void Remove(Collider* collider);
  void Add(Rigidbody* body);
  void Remove(Rigidbody* body);
  void MarkDirty(Collider* collider);
  void MarkDirty(Rigidbody* body);

  // One simulation step of `dt` seconds: what the fixed-update hook runs.
  void Step(float dt);
  void SyncTransforms();

  std::vector<Collider*> OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& orientation,
                                    uint32_t layerMask, QueryTriggerInteraction triggers);

  glm::vec3 gravity() const;
  void SetGravity(const glm::vec3& g);
  void IgnoreLayerCollision(int a, int b, bool ignore);
  bool GetIgnoreLayerCollision(int a, int b) const;

  // Geometry of a body as built now (built first if needed).
  bool BodyCenterOfMass(Rigidbody* body, glm::vec3& worldCom);
  bool BodyBounds(Rigidbody* body, glm::vec3& min, glm::vec3& max);
  bool BodyPose(const Rigidbody* body, glm::vec3& position, glm::quat& rotation) const;
  bool ColliderBounds(const Collider* collider, glm::vec3& min, glm::vec3& max) const;

  int stepCount() const { return stepCount_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Engine& engine_;
  Engine::HookId fixedHook_ = 0;
  Engine::HookId drawHook_ = 0;
  int stepCount_ = 0;
};

}  // namespace engine
