// World: the engine's store of live objects and the flat per-phase lists the frame loop
// walks. Internal to the engine; game code goes through GameObject, Component, Destroy.
//
// Update lists hold raw component pointers in enrolment order. A component leaving a list
// leaves a hole (nullptr) so that a walk in progress is never disturbed; holes are squeezed
// out once a frame, keeping the order stable and the walk allocation-free.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Component;
class GameObject;
class Scheduler;

class World {
 public:
  enum ListId { kStartList = 0, kUpdateList = 1, kFixedList = 2, kLateList = 3, kListCount = 4 };

  explicit World(Scheduler& scheduler);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& Current();

  GameObject* CreateGameObject(std::string name);

  // Called by components and objects as their state changes.
  void OnComponentLive(Component* component);
  void OnComponentNotLive(Component* component);
  void OnDeactivated();

  // Frame phases.
  void RunStarts();
  void RunUpdate();
  void RunFixedUpdate();
  void RunLateUpdate();
  void ProcessDestroys();
  void Compact();

  void Destroy(Object* object, double delaySeconds);
  void DestroyImmediate(Object* object);
  // Destroys every object that is not persistent (and, with everything, those too).
  void DestroySceneObjects();
  void DestroyEverything();

  void MarkPersistent(GameObject* root);

  void BroadcastFocus(bool hasFocus);
  void BroadcastPause(bool paused);

  // While positive, new objects are templates (see Resources).
  void BeginAssetMode() { ++assetMode_; }
  void EndAssetMode() { --assetMode_; }
  bool inAssetMode() const { return assetMode_ > 0; }

  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  size_t liveComponentCount(ListId list) const;

 private:
  struct PhaseList {
    std::vector<Component*> items;
    size_t holes = 0;
  };
  void Enroll(ListId list, Component* component);
  void Unenroll(ListId list, Component* component);
  void DestroyGameObject(GameObject* go);
  void DestroyComponent(Component* component);
  void Free(GameObject* go);
  template <class Fn> void Walk(ListId list, Fn&& fn);

  Scheduler& scheduler_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  PhaseList lists_[kListCount];
  std::vector<Ref<Object>> pendingDestroy_;
  int walking_ = 0;
  int assetMode_ = 0;
};

}  // namespace engine
