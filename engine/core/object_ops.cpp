/*
 * Copies object trees and forwards destruction and persistence requests to the current World.
 * InstantiateWithMap works in fixed phases: CopyTree builds a switched-off tree and records which
 * copy belongs to which original, OnCloned runs on the copied components, the root is placed,
 * OnInstantiated runs on the root's components, and only then are the active flags restored. The
 * map passed in outlives the call, which lets a caller look up the copy of a particular component.
 */
#include "engine/core/object_ops.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// Recurses parent first and adds components to `copies` in that order. Transforms go into the map
// but not into `copies`, so they get no OnCloned call from here.
GameObject* CopyTree(const GameObject* original, Transform* parent, CloneMap& map,
                     std::vector<Component*>& copies) {
  GameObject* copy = GameObject::Create(original->name());
  copy->SetActive(false);  // nothing wakes until the whole tree and its references exist
  copy->SetTag(original->tag());
  copy->SetLayer(original->layer());
  map.Add(original, copy);
  map.Add(original->transform(), copy->transform());
  const Transform* src = original->transform();
  if (parent != nullptr) copy->transform()->SetParent(parent, false);
  // Set after parenting, so the local pose ends up equal to the original's whatever SetParent did
  // to it.
  copy->transform()->SetLocalPositionAndRotation(src->localPosition(), src->localRotation());
  copy->transform()->SetLocalScale(src->localScale());
  for (const auto& component : original->components()) {
    // The new object already has a transform of its own; cloning this one would add a second.
    if (component.get() == original->transform()) continue;
    std::unique_ptr<Component> clone = component->Clone();
    if (!clone) {
      Log::Error("Instantiate: a component of '{}' was not copied", original->name());
      // Without a map entry, Remap leaves references to this component pointing at the original.
      continue;
    }
    Component* raw = copy->AddComponent(std::move(clone));
    map.Add(component.get(), raw);
    copies.push_back(raw);
  }
  for (const Transform* child : src->children()) CopyTree(child->gameObject(), copy->transform(), map, copies);
  return copy;
}

void RestoreActive(const GameObject* original, GameObject* copy, bool isRoot) {
  // Children first: the root's switch then wakes the whole tree in hierarchy order.
  const auto& srcChildren = original->transform()->children();
  const auto& dstChildren = copy->transform()->children();
  // Children are paired by index, which relies on CopyTree having attached them in the source's
  // order. The loop ends at the shorter list.
  for (size_t i = 0; i < srcChildren.size() && i < dstChildren.size(); ++i) {
    RestoreActive(srcChildren[i]->gameObject(), dstChildren[i]->gameObject(), false);
  }
  // The root is left to the caller, which switches it on after everything below it is set.
  if (!isRoot) copy->SetActive(original->activeSelf());
}

}  // namespace

GameObject* InstantiateWithMap(const GameObject* original, Transform* parent, const glm::vec3* position,
                               const glm::quat* rotation, CloneMap& map) {
  if (original == nullptr || original->IsDestroyed()) {
    Log::Error("Instantiate: the object to copy is null or destroyed");
    return nullptr;
  }
  std::vector<Component*> copies;
  // Every copied object starts switched off; the flags are restored only once the tree
  // is complete and its references remapped, so Awake sees a finished copy.
  GameObject* copy = CopyTree(original, nullptr, map, copies);
  copy->SetName(original->name() + "(Clone)");
  // Waits until the map is complete, because a component may refer to an object copied later than
  // itself.
  for (Component* c : copies) c->OnCloned(map);

  const Transform* src = original->transform();
  Transform* dst = copy->transform();
  if (parent != nullptr) {
    dst->SetParent(parent, false);
    dst->SetLocalPositionAndRotation(src->localPosition(), src->localRotation());
    dst->SetLocalScale(src->localScale());
  } else {
    dst->SetPositionAndRotation(src->position(), src->rotation());
    // With no parent above it, the copy's own scale has to include what the original gets from its
    // ancestors.
    dst->SetLocalScale(src->lossyScale());
  }
  // Applied last so that a given position or rotation replaces the one copied above; each may be
  // null on its own.
  if (position != nullptr) dst->SetPosition(*position);
  if (rotation != nullptr) dst->SetRotation(*rotation);
  // Still before any waking. The flag says whether the caller gave an explicit position.
  for (const auto& c : copy->components()) c->OnInstantiated(position != nullptr);

  RestoreActive(original, copy, true);
  // A switched-off original yields a switched-off copy.
  copy->SetActive(original->activeSelf());
  return copy;
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
  CloneMap map;
  return InstantiateWithMap(original, parent, nullptr, nullptr, map);
}

GameObject* Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
  CloneMap map;
  return InstantiateWithMap(original, parent, &position, &rotation, map);
}

void Destroy(Object* object, float delaySeconds) { World::Current().Destroy(object, delaySeconds); }

void DestroyImmediate(Object* object) { World::Current().DestroyImmediate(object); }

void DontDestroyOnLoad(GameObject* object) {
  if (object == nullptr) return;
  // Persistence is marked on whole trees, so a child is traded for its root.
  GameObject* root = object->transform()->root()->gameObject();
  if (root != object) {
    Log::Warning("DontDestroyOnLoad: '{}' is not a root; its root '{}' is kept instead", object->name(), root->name());
  }
  World::Current().MarkPersistent(root);
}

void DontDestroyOnLoad(Component* component) {
  if (component != nullptr) DontDestroyOnLoad(component->gameObject());
}

}  // namespace engine
