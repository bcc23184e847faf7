/*
 * Creates scene nodes and decides when their components wake, go live and stop. Activity flows
 * down the tree: RefreshActive combines an object's own flag with its parent's result, and only
 * when the outcome changes do Activate or Deactivate run the component callbacks and then refresh
 * the children. Callbacks may re-enter this code, so state flags are set before each call and
 * checked again after it. The lookups scan the world's object list from the front.
 */
#include "engine/core/game_object.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

GameObject::GameObject(std::string name) : Object(std::move(name)) {
  auto transform = std::make_unique<Transform>();
  transform_ = transform.get();
  transform_->gameObject_ = this;
  transform_->awoken_ = true;  // the transform has no lifecycle of its own
  components_.push_back(std::move(transform));
}

// Popping from the back destroys components newest first, with the transform at index 0 going
// last.
GameObject::~GameObject() {
  // Components die before the object they point at.
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name) {
  GameObject* go = World::Current().CreateGameObject(std::move(name));
  // A new object starts with activeInHierarchy_ false, so this call is what switches it on.
  go->RefreshActive();
  return go;
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  return Create(std::move(name), parent ? parent->transform() : nullptr);
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  GameObject* go = World::Current().CreateGameObject(std::move(name));
  if (parent != nullptr) {
    // Parenting comes before any activation, so an object created under an inactive parent never
    // becomes active in between.
    go->transform_->SetParent(parent, false);  // refreshes the active state
  } else {
    go->RefreshActive();
  }
  return go;
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Error("GameObject::SetLayer: layer {} of '{}' is outside 0..31", layer, name());
    return;
  }
  layer_ = layer;
}

// Under an inactive parent only activeSelf_ changes: RefreshActive finds the same combined state
// and no callbacks run.
void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActive();
  if (!active) World::Current().OnDeactivated();
}

// Read from the root, so a child's own persistent_ flag has no effect while it sits under a
// parent.
bool GameObject::isPersistent() const { return transform_->root()->gameObject()->persistent_; }

Component* GameObject::Attach(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  if (destroying_) {
    Log::Error("AddComponent on '{}', which is being destroyed", name());
    return nullptr;
  }
  if (component->gameObject_ != nullptr) {
    Log::Error("AddComponent: the component already belongs to '{}'", component->gameObject_->name());
    return nullptr;
  }
  Component* raw = component.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(component));
  if (!activeInHierarchy_) return raw;  // Awake waits for the first activation
  raw->awoken_ = true;
  raw->Awake();
  // Awake may have changed everything tested here. If it calls SetActive(false) and then
  // SetActive(true), the nested Activate has already set live_ and called OnEnable, and the live_
  // test prevents a second call.
  if (raw->enabled_ && activeInHierarchy_ && !raw->live_ && !raw->destroyedCalled_) {
    raw->live_ = true;
    World::Current().OnComponentLive(raw);
    raw->OnEnable();
  }
  return raw;
}

void GameObject::RefreshActive() {
  const Transform* parent = transform_->parent();
  const bool parentActive = parent == nullptr || parent->gameObject()->activeInHierarchy_;
  const bool active = activeSelf_ && parentActive && !isAsset_ && !destroying_;
  // Stopping here also skips the subtree, since children depend only on this combined value and
  // their own flags.
  if (active == activeInHierarchy_) return;
  // Stored before the callbacks because children read it through their parent and Activate uses it
  // to notice a reversal.
  activeInHierarchy_ = active;
  if (active) {
    Activate();
  } else {
    Deactivate();
  }
}

void GameObject::Activate() {
  World& world = World::Current();
  // Indexing with a fresh size() copes with an Awake that adds components. Attach wakes such a
  // component at once, so when the loop reaches it awoken_ is already set.
  for (size_t i = 0; i < components_.size(); ++i) {
    if (!activeInHierarchy_) return;  // a callback switched us off again
    Component* c = components_[i].get();
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    if (c->enabled_ && !c->live_ && !c->destroyedCalled_ && activeInHierarchy_) {
      c->live_ = true;
      world.OnComponentLive(c);
      c->OnEnable();
    }
  }
  // A callback may reparent children; walk a snapshot and let each decide for itself.
  std::vector<Transform*> children = transform_->children();
  std::vector<Ref<GameObject>> refs;
  refs.reserve(children.size());
  for (Transform* child : children) refs.emplace_back(child->gameObject());
  for (auto& ref : refs) {
    if (GameObject* child = ref.Get()) child->RefreshActive();
  }
}

void GameObject::Deactivate() {
  World& world = World::Current();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->live_) {
      // Cleared before OnDisable so a nested deactivation doesn't deliver it twice. awoken_ stays
      // set, so a later activation calls OnEnable without another Awake.
      c->live_ = false;
      world.OnComponentNotLive(c);
      c->OnDisable();
    }
  }
  // Refs rather than raw pointers, because an OnDisable further down may affect siblings still
  // waiting in this list.
  std::vector<Ref<GameObject>> refs;
  refs.reserve(transform_->children().size());
  for (Transform* child : transform_->children()) refs.emplace_back(child->gameObject());
  for (auto& ref : refs) {
    if (GameObject* child = ref.Get()) child->RefreshActive();
  }
}

GameObject* GameObject::Find(std::string_view name) {
  const auto& objects = World::Current().objects();
  if (name.find('/') != std::string_view::npos) {
    std::string_view path = name;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    // "/UI/Panel/Title" gives rootName "UI" and rest "Panel/Title".
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (const auto& go : objects) {
      if (go->transform_->parent() != nullptr || go->name() != rootName || go->isAsset_) continue;
      Transform* found = go->transform_->Find(rest);
      // Several roots may share a name, so a missing or inactive match moves on to the next root.
      if (found != nullptr && found->gameObject()->activeInHierarchy_) return found->gameObject();
    }
    return nullptr;
  }
  for (const auto& go : objects) {
    if (go->activeInHierarchy_ && !go->destroying_ && go->name() == name) return go.get();
  }
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  for (const auto& go : World::Current().objects()) {
    if (go->activeInHierarchy_ && !go->destroying_ && go->tag_ == tag) return go.get();
  }
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (const auto& go : World::Current().objects()) {
    if (go->activeInHierarchy_ && !go->destroying_ && go->tag_ == tag) out.push_back(go.get());
  }
  return out;
}

// Unlike the lookups above, this includes inactive objects.
std::vector<GameObject*> GameObject::AllObjects() {
  std::vector<GameObject*> out;
  for (const auto& go : World::Current().objects()) {
    if (!go->isAsset_ && !go->destroying_) out.push_back(go.get());
  }
  return out;
}

}  // namespace engine
