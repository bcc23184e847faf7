// Scene helpers shared by the physics tests.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/sphere_collider.h"

#include <string>
#include <vector>

namespace engine::testing {

// Counts the trigger and collision messages its object receives.
struct ContactLog : Behaviour<ContactLog> {
  // Names are copied, so the lists stay readable after the other object has been destroyed.
  std::vector<std::string> enters, exits;  // the other collider's object names
  // One total over all overlapping colliders, not a count for each.
  int stays = 0;
  int collisionEnters = 0, collisionExits = 0;
  glm::vec3 lastNormal{0.0f};
  void OnTriggerEnter(Collider* other) override { enters.push_back(other->gameObject()->name()); }
  void OnTriggerStay(Collider*) override { ++stays; }
  void OnTriggerExit(Collider* other) override { exits.push_back(other->gameObject()->name()); }
  void OnCollisionEnter(const Collision& c) override {
    ++collisionEnters;
    // Keeps the first contact's normal; a collision without contacts leaves the earlier value in
    // place.
    if (!c.contacts.empty()) lastNormal = c.contacts[0].normal;
  }
  void OnCollisionExit(const Collision&) override { ++collisionExits; }
};

// The size is the full edge length: 0.5 along z puts the faces 0.25 either side of the position.
// The layer is set before the collider is added, so the collider starts out on it.
inline GameObject* MakeBox(const std::string& name, const glm::vec3& pos, const glm::vec3& size, int layer = 0) {
  GameObject* go = GameObject::Create(name);
  go->SetLayer(layer);
  go->transform()->SetPosition(pos);
  go->AddComponent<BoxCollider>()->SetSize(size);
  return go;
}

// Builds in the same order as MakeBox; the collider is no trigger until a test makes it one.
inline GameObject* MakeSphere(const std::string& name, const glm::vec3& pos, float radius, int layer = 0) {
  GameObject* go = GameObject::Create(name);
  go->SetLayer(layer);
  go->transform()->SetPosition(pos);
  go->AddComponent<SphereCollider>()->SetRadius(radius);
  return go;
}

}  // namespace engine::testing
