/*
 * Stores the GameObjects, runs their components' per-frame callbacks and tears both down.
 * OnComponentLive and OnComponentNotLive keep a component's slots_ in step with the phase lists,
 * which the Run methods walk. Destroy only queues; ProcessDestroys later drains the queue through
 * DestroyImmediate, which does the teardown. The lists hold raw pointers, so a component has to
 * leave them before its memory goes. User callbacks can create, enable or destroy things at nearly
 * any point, hence the index loops, the Ref snapshots and the flags set before calls.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <exception>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scheduler.h"

namespace engine {

namespace {

// A throwing script must not take the frame down with it; Unity logs and carries on too.
template <class Fn>
void Guarded(Component* c, const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    // Falls back to the component's own name when it has no GameObject, so logging does not
    // dereference null.
    Log::Error("{} of '{}' threw: {}", what, c->gameObject() ? c->gameObject()->name() : c->name(), e.what());
  } catch (...) {
    Log::Error("{} of '{}' threw", what, c->gameObject() ? c->gameObject()->name() : c->name());
  }
}

// Appends a parent before its children, so teardown callbacks reach a parent ahead of its
// descendants.
void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* child : go->transform()->children()) CollectSubtree(child->gameObject(), out);
}

}  // namespace

World::World(Scheduler& scheduler) : scheduler_(scheduler) {
  objects_.reserve(1024);
  for (auto& list : lists_) list.items.reserve(1024);
}

World::~World() { DestroyEverything(); }

World& World::Current() { return Engine::Current().world(); }

GameObject* World::CreateGameObject(std::string name) {
  std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
  go->isAsset_ = inAssetMode();
  // Read before the push_back, so it equals the slot the object is about to take; Free finds the
  // object through this index.
  go->worldIndex_ = objects_.size();
  GameObject* raw = go.get();
  objects_.push_back(std::move(go));
  return raw;
}

// A slot of -1 means "not in this list". Enrolling twice is a no-op, so a component never occupies
// two places in one list.
void World::Enroll(ListId list, Component* c) {
  if (c->slots_[list] >= 0) return;
  c->slots_[list] = static_cast<int32_t>(lists_[list].items.size());
  lists_[list].items.push_back(c);
}

// Resetting the slot to -1 makes a repeated call harmless and keeps holes equal to the number of
// null entries.
void World::Unenroll(ListId list, Component* c) {
  const int32_t slot = c->slots_[list];
  if (slot < 0) return;
  lists_[list].items[static_cast<size_t>(slot)] = nullptr;
  lists_[list].holes++;
  c->slots_[list] = -1;
}

// started_ keeps Start to one run per component: being enabled again re-enters the update lists
// but not the start list.
void World::OnComponentLive(Component* c) {
  if (!c->started_) Enroll(kStartList, c);
  const uint32_t phases = c->UpdatePhases();
  if (phases & kPhaseUpdate) Enroll(kUpdateList, c);
  if (phases & kPhaseFixedUpdate) Enroll(kFixedList, c);
  if (phases & kPhaseLateUpdate) Enroll(kLateList, c);
}

void World::OnComponentNotLive(Component* c) {
  for (int list = 0; list < kListCount; ++list) Unenroll(static_cast<ListId>(list), c);
}

void World::OnDeactivated() { scheduler_.StopInactiveRoutines(); }

template <class Fn>
void World::Walk(ListId list, Fn&& fn) {
  // A counter rather than a flag, so a nested walk does not let Compact move entries while the
  // outer one is still running.
  ++walking_;
  // Components enrolled during the walk wait for the next frame.
  const size_t count = lists_[list].items.size();
  // Indexes the list afresh at each step because fn may enrol components and make the vector
  // reallocate. A component that leaves mid-walk shows up as null and is skipped.
  for (size_t i = 0; i < count; ++i) {
    Component* c = lists_[list].items[i];
    if (c != nullptr) fn(c);
  }
  --walking_;
}

void World::RunStarts() {
  ++walking_;
  // Starts may enable further components; they start in this same pass.
  for (size_t i = 0; i < lists_[kStartList].items.size(); ++i) {
    Component* c = lists_[kStartList].items[i];
    if (c == nullptr) continue;
    // Leaves the list and counts as started before the call, so a Start that throws, or that turns
    // its own component off and on, does not run again.
    Unenroll(kStartList, c);
    c->started_ = true;
    Guarded(c, "Start", [c] { c->Start(); });
  }
  --walking_;
}

void World::RunUpdate() {
  Walk(kUpdateList, [](Component* c) { Guarded(c, "Update", [c] { c->Update(); }); });
}

void World::RunFixedUpdate() {
  Walk(kFixedList, [](Component* c) { Guarded(c, "FixedUpdate", [c] { c->FixedUpdate(); }); });
}

void World::RunLateUpdate() {
  Walk(kLateList, [](Component* c) { Guarded(c, "LateUpdate", [c] { c->LateUpdate(); }); });
}

// Shifts survivors down and rewrites their slots. With items [A, null, B, null, C], A, B and C get
// slots 0, 1 and 2, the size drops from 5 to 3 and holes returns to 0. Does nothing during a walk,
// whose indices would then point at the wrong entries.
void World::Compact() {
  if (walking_ > 0) return;
  for (int id = 0; id < kListCount; ++id) {
    PhaseList& list = lists_[id];
    if (list.holes == 0) continue;
    size_t out = 0;
    for (size_t i = 0; i < list.items.size(); ++i) {
      Component* c = list.items[i];
      if (c == nullptr) continue;
      c->slots_[id] = static_cast<int32_t>(out);
      list.items[out++] = c;
    }
    list.items.resize(out);
    list.holes = 0;
  }
}

size_t World::liveComponentCount(ListId list) const {
  return lists_[list].items.size() - lists_[list].holes;
}

void World::Destroy(Object* object, double delaySeconds) {
  if (object == nullptr || object->IsDestroyed()) return;
  // A delayed request leaves destroyPending_ unset, so an immediate Destroy can still take the
  // object first; the timer then finds its Ref empty and does nothing.
  if (delaySeconds > 0) {
    // Destroy with a delay counts scaled time, as in Unity: paused games keep the object.
    Ref<Object> ref(object);
    scheduler_.Delay(delaySeconds, TimeKind::Scaled, [ref] {
      if (Object* o = ref.Get()) World::Current().Destroy(o, 0);
    });
    return;
  }
  // One queue entry per object, however often Destroy is called on it.
  if (object->destroyPending_) return;
  object->destroyPending_ = true;
  pendingDestroy_.emplace_back(object);
}

void World::ProcessDestroys() {
  std::vector<Ref<Object>> batch;
  while (!pendingDestroy_.empty()) {
    batch.clear();
    // Swapping the queue out lets callbacks call Destroy without disturbing the loop; what they
    // add is handled by the next pass of the while, within this same call.
    batch.swap(pendingDestroy_);
    for (auto& ref : batch) {
      if (Object* o = ref.Get()) DestroyImmediate(o);
    }
  }
}

void World::DestroyImmediate(Object* object) {
  if (object == nullptr || object->IsDestroyed()) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    DestroyGameObject(go);
  } else if (dynamic_cast<Transform*>(object) != nullptr) {
    Log::Error("Destroying a Transform is not allowed; destroy its GameObject instead");
    // Destroy had set this flag; clearing it leaves the rejected Transform unmarked.
    object->destroyPending_ = false;
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    DestroyComponent(c);
  }
}

void World::DestroyComponent(Component* c) {
  if (c->destroyedCalled_) return;
  c->destroyPending_ = true;
  if (c->live_) {
    c->live_ = false;
    OnComponentNotLive(c);
    Guarded(c, "OnDisable", [c] { c->OnDisable(); });
  }
  // Set before OnDestroy runs, so a handler that destroys its own component again returns at the
  // top of this method.
  c->destroyedCalled_ = true;
  if (c->awoken_) Guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
  // Repeated because the callbacks above may have enrolled the component again, which would leave
  // a dangling pointer in a list.
  OnComponentNotLive(c);
  GameObject* go = c->gameObject_;
  if (go == nullptr) return;
  auto& list = go->components_;
  auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
  if (it == list.end()) return;
  // Taking ownership first means the erase only removes an empty pointer; the component itself
  // dies at the end of this method, after MarkDestroyed.
  std::unique_ptr<Component> owned = std::move(*it);
  list.erase(it);
  owned->MarkDestroyed();
}

// Each sweep flags the new nodes, then runs every OnDisable, then every OnDestroy, so the whole
// batch is disabled before its first OnDestroy. Memory is released only once a sweep finds nothing
// new.
void World::DestroyGameObject(GameObject* go) {
  if (go->destroying_) return;
  // Callbacks may create children under a dying object: keep sweeping until none appear.
  std::vector<GameObject*> nodes;
  std::vector<Ref<GameObject>> pending;
  for (;;) {
    nodes.clear();
    CollectSubtree(go, nodes);
    pending.clear();
    for (GameObject* n : nodes) {
      if (!n->destroying_) pending.emplace_back(n);
    }
    if (pending.empty()) break;
    // Flags the whole batch before any callback, so a handler that destroys another node of this
    // subtree returns early instead of freeing it under the loop.
    for (auto& ref : pending) {
      GameObject* n = ref.Get();
      n->destroying_ = true;
      n->destroyPending_ = true;
    }
    for (auto& ref : pending) {
      GameObject* n = ref.Get();
      if (n == nullptr || !n->activeInHierarchy_) continue;
      n->activeInHierarchy_ = false;
      // Goes by index and rereads the size, since a callback may add components and reallocate the
      // vector.
      for (size_t i = 0; i < n->components_.size(); ++i) {
        Component* c = n->components_[i].get();
        if (!c->live_) continue;
        c->live_ = false;
        OnComponentNotLive(c);
        Guarded(c, "OnDisable", [c] { c->OnDisable(); });
      }
    }
    for (auto& ref : pending) {
      GameObject* n = ref.Get();
      if (n == nullptr) continue;
      for (size_t i = 0; i < n->components_.size(); ++i) {
        Component* c = n->components_[i].get();
        if (c->destroyedCalled_) continue;
        c->destroyedCalled_ = true;
        c->destroyPending_ = true;
        if (c->awoken_ && c != n->transform_) Guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
      }
    }
  }
  if (go->IsDestroyed()) return;
  // Only the top node has to be unlinked from a surviving parent; the nodes below it are freed
  // along with it.
  if (Transform* parent = go->transform_->parent_) {
    parent->RemoveChild(go->transform_);
    go->transform_->parent_ = nullptr;
  }
  Free(go);
  scheduler_.StopInactiveRoutines();
}

// Frees children first, then fills the gap with the last object to avoid shifting the rest.
// Freeing index 1 of 5 moves object 4 into slot 1 and sets its worldIndex_ to 1, so the order of
// objects_ is not stable.
void World::Free(GameObject* go) {
  std::vector<Transform*> children = go->transform_->children_;
  for (Transform* child : children) Free(child->gameObject());
  for (auto& c : go->components_) {
    OnComponentNotLive(c.get());
    c->MarkDestroyed();
  }
  go->MarkDestroyed();
  const size_t index = go->worldIndex_;
  std::unique_ptr<GameObject> owned = std::move(objects_[index]);
  if (index + 1 != objects_.size()) {
    objects_[index] = std::move(objects_.back());
    objects_[index]->worldIndex_ = index;
  }
  objects_.pop_back();
  // Children are gone already; the object must not touch them while it dies.
  owned->transform_->children_.clear();
}

void World::DestroySceneObjects() {
  // Roots are gathered first because Free reorders objects_. A Ref comes back empty if an earlier
  // root's callbacks already destroyed that object.
  std::vector<Ref<GameObject>> roots;
  for (const auto& go : objects_) {
    if (go->transform_->parent_ == nullptr && !go->persistent_ && !go->isAsset_) roots.emplace_back(go.get());
  }
  for (auto& ref : roots) {
    if (GameObject* go = ref.Get()) DestroyGameObject(go);
  }
}

void World::DestroyEverything() {
  // Several rounds: OnDestroy handlers may create objects of their own.
  for (int round = 0; round < 8 && !objects_.empty(); ++round) {
    std::vector<Ref<GameObject>> roots;
    for (const auto& go : objects_) {
      if (go->transform_->parent_ == nullptr) roots.emplace_back(go.get());
    }
    for (auto& ref : roots) {
      if (GameObject* go = ref.Get()) DestroyGameObject(go);
    }
  }
  pendingDestroy_.clear();
}

void World::MarkPersistent(GameObject* root) { root->persistent_ = true; }

void World::BroadcastFocus(bool hasFocus) {
  // Snapshots the live components first, since a handler may create or destroy objects and so
  // change objects_ during the loop.
  std::vector<Ref<Component>> targets;
  for (const auto& go : objects_) {
    if (!go->activeInHierarchy_) continue;
    for (const auto& c : go->components_) {
      if (c->live_) targets.emplace_back(c.get());
    }
  }
  for (auto& ref : targets) {
    if (Component* c = ref.Get()) Guarded(c, "OnApplicationFocus", [c, hasFocus] { c->OnApplicationFocus(hasFocus); });
  }
}

void World::BroadcastPause(bool paused) {
  // Snapshot for the same reason as in BroadcastFocus.
  std::vector<Ref<Component>> targets;
  for (const auto& go : objects_) {
    if (!go->activeInHierarchy_) continue;
    for (const auto& c : go->components_) {
      if (c->live_) targets.emplace_back(c.get());
    }
  }
  for (auto& ref : targets) {
    if (Component* c = ref.Get()) Guarded(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
  }
}

}  // namespace engine
