// Creating copies and ending lives: Instantiate, Destroy, DontDestroyOnLoad.
//
// Instantiate copies an object with all its children and components. Each component is
// copied through its Clone (memberwise for Behaviour<T>), then every copy's OnCloned runs
// with a CloneMap from originals to copies, then the copies wake up (Awake, OnEnable) in
// hierarchy order. Nothing is remapped behind a component's back: references it keeps to
// objects inside the copied tree keep naming the originals unless OnCloned remaps them.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine {

// Original -> copy, for every GameObject, Transform and Component of a copied tree.
class CloneMap {
 public:
  Object* Find(const Object* original) const {
    auto it = map_.find(original);
    return it == map_.end() ? nullptr : it->second;
  }
  // Points `ref` at the copy of what it names, when that lies inside the copied tree.
  template <class T>
  void Remap(Ref<T>& ref) const {
    if (T* copy = dynamic_cast<T*>(Find(ref.Get()))) ref = Ref<T>(copy);
  }
  template <class T>
  void Remap(T*& pointer) const {
    if (T* copy = dynamic_cast<T*>(Find(pointer))) pointer = copy;
  }
  void Add(const Object* original, Object* copy) { map_[original] = copy; }

 private:
  std::unordered_map<const Object*, Object*> map_;
};

// Copies `original` under `parent`, keeping the original's local position, rotation and
// scale. Without a parent the copy is a root at the original's world pose. The copy's
// name is the original's plus "(Clone)".
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
// Copies the component's whole object; returns the copy's matching component.
template <class T>
T* Instantiate(const T* original, Transform* parent = nullptr) {
  if (original == nullptr) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>) {
    return Instantiate(static_cast<const GameObject*>(original), parent);
  } else {
    static_assert(std::is_base_of_v<Component, T>, "Instantiate copies GameObjects or Components");
    CloneMap map;
    GameObject* copy = InstantiateWithMap(original->gameObject(), parent, nullptr, nullptr, map);
    if (copy == nullptr) return nullptr;
    return dynamic_cast<T*>(map.Find(original));
  }
}
GameObject* InstantiateWithMap(const GameObject* original, Transform* parent, const glm::vec3* position,
                               const glm::quat* rotation, CloneMap& map);

// Ends the object (GameObject with its children, or one Component) at the end of the
// frame, or after `delaySeconds` of scaled time.
void Destroy(Object* object, float delaySeconds = 0);
template <class T>
void Destroy(const Ref<T>& ref, float delaySeconds = 0) {
  Destroy(static_cast<Object*>(ref.Get()), delaySeconds);
}
// Ends it now, with its callbacks. For tools and tests; game code uses Destroy.
void DestroyImmediate(Object* object);

// First live component of type T on an active object (or any object with includeInactive);
// templates are never found. A linear search: keep it out of per-frame code.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  for (GameObject* go : GameObject::AllObjects()) {
    if (!includeInactive && !go->activeInHierarchy()) continue;
    for (const auto& c : go->components()) {
      if (auto* t = dynamic_cast<T*>(c.get())) {
        if (includeInactive || c->isActiveAndEnabled() || std::is_same_v<T, Transform>) return t;
      }
    }
  }
  return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  for (GameObject* go : GameObject::AllObjects()) {
    if (!includeInactive && !go->activeInHierarchy()) continue;
    for (const auto& c : go->components()) {
      if (auto* t = dynamic_cast<T*>(c.get())) {
        if (includeInactive || c->isActiveAndEnabled() || std::is_same_v<T, Transform>) out.push_back(t);
      }
    }
  }
  return out;
}

// The object's root survives scene loads from now on.
void DontDestroyOnLoad(GameObject* object);
void DontDestroyOnLoad(Component* component);

}  // namespace engine
