// GameObject: a named node of the scene with a Transform, a tag, a layer, an active flag and
// components. Objects are created through Create and owned by the engine's world; code keeps
// raw pointers only within a frame and Ref<GameObject> across frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {

class Transform;
class World;

class GameObject final : public Object {
 public:
  ~GameObject() override;

  // A new active object at the origin, in the current scene (or under `parent`).
  static GameObject* Create(std::string name = "GameObject");
  static GameObject* Create(std::string name, GameObject* parent);
  static GameObject* Create(std::string name, Transform* parent);
  static GameObject* Create(std::string name, std::nullptr_t) { return Create(std::move(name)); }

  Transform* transform() const { return transform_; }

  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  int layer() const { return layer_; }
  // Layers run 0 to 31; anything else is refused with an error.
  void SetLayer(int layer);

  void SetActive(bool active);
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }

  // Persistent objects survive scene loads (see DontDestroyOnLoad).
  bool isPersistent() const;
  // Templates registered as named resources: never active, never found, never updated.
  bool isAsset() const { return isAsset_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    static_assert(!std::is_same_v<T, Transform>, "every GameObject has its Transform already");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  // Attaches a ready-made component (for example a copy); returns it.
  Component* AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

  template <class T> T* GetComponent() const;
  template <class T> std::vector<T*> GetComponents() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // First active object with this name; a name with "/" is a path from a root object.
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

  // Every live object that is not a template, in no particular order.
  static std::vector<GameObject*> AllObjects();

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  explicit GameObject(std::string name);

  Component* Attach(std::unique_ptr<Component> component);
  // Recomputes activeInHierarchy for this subtree and delivers Awake/OnEnable/OnDisable.
  void RefreshActive();
  void Activate();
  void Deactivate();

  Transform* transform_ = nullptr;  // also components_[0]
  std::vector<std::unique_ptr<Component>> components_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool isAsset_ = false;
  bool persistent_ = false;
  bool destroying_ = false;
  size_t worldIndex_ = 0;
};


template <class T>
T* GameObject::GetComponent() const {
  if constexpr (std::is_same_v<T, Transform>) {
    return transform_;
  } else {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && !isAsset_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_->children()) {
    if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_ && !isAsset_) return out;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  for (Transform* child : transform_->children()) {
    auto more = child->gameObject()->GetComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t != nullptr; t = t->parent()) {
    if (T* found = t->gameObject()->GetComponent<T>()) return found;
  }
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}

template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_ ? gameObject_->GetComponentInParent<T>() : nullptr;
}

}  // namespace engine
