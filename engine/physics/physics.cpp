/*
 * Forwards each static call to the physics world that PhysicsWorld::Current() returns at that
 * moment. Nothing is cached here and arguments pass through unchecked, so the handling of bad
 * layers or an empty box lies in the world's own methods, and OverlapBox may sync transforms
 * before it answers.
 */
#include "engine/physics/physics.h"

#include "engine/physics/physics_world.h"

namespace engine {

std::vector<Collider*> Physics::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                           const glm::quat& orientation, uint32_t layerMask,
                                           QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().OverlapBox(center, halfExtents, orientation, layerMask, triggers);
}

glm::vec3 Physics::gravity() { return PhysicsWorld::Current().gravity(); }
void Physics::SetGravity(const glm::vec3& g) { PhysicsWorld::Current().SetGravity(g); }

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  PhysicsWorld::Current().IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  return PhysicsWorld::Current().GetIgnoreLayerCollision(layer1, layer2);
}

void Physics::SyncTransforms() { PhysicsWorld::Current().SyncTransforms(); }

}  // namespace engine
