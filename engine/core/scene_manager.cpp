/*
 * Keeps a table of scene builders and turns load requests into one pending slot that the frame
 * loop later empties. LoadScene and LoadSceneAsync resolve a build index and store it in the
 * current engine's SceneState through Request; nothing is destroyed or built at that point.
 * ProcessPendingLoad then tears down the old scene, runs the builder, notifies listeners and
 * completes the operation, in that order. The table and the listeners are static and shared by the
 * process, while the pending and active scene belong to an engine.
 */
#include "engine/core/scene_manager.h"

#include <algorithm>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {

struct Registry {
  std::vector<std::pair<std::string, SceneManager::Builder>> scenes;
  std::vector<std::pair<int, std::function<void(const Scene&)>>> listeners;
  int nextListener = 1;
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

bool ValidIndex(int index) { return index >= 0 && index < static_cast<int>(Reg().scenes.size()); }

// An index below 0 marks the slot as empty, so callers validate the index before they get here.
void Request(int index, int frames, std::shared_ptr<AsyncOperation> op) {
  SceneState& s = Engine::Current().scenes();
  // A second request in the same frame wins, as the last LoadScene call does in Unity.
  s.pendingIndex = index;
  s.pendingFrames = frames;
  s.pendingOperation = std::move(op);
}

}  // namespace

void AsyncOperation::OnCompleted(std::function<void()> callback) {
  if (!callback) return;
  if (done_) {
    callback();
    return;
  }
  callbacks_.push_back(std::move(callback));
}

// done_ is set before the callbacks run, so a callback that calls OnCompleted again has its new
// one run at once. The list is moved out first so that nothing changes it during the loop.
void AsyncOperation::Complete() {
  done_ = true;
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& cb : callbacks) cb();
}

int SceneManager::RegisterScene(std::string name, Builder builder) {
  auto& scenes = Reg().scenes;
  for (size_t i = 0; i < scenes.size(); ++i) {
    if (scenes[i].first == name) {
      // Replacing in place keeps the build index, so an index handed out earlier still names the
      // same scene.
      scenes[i].second = std::move(builder);
      return static_cast<int>(i);
    }
  }
  scenes.emplace_back(std::move(name), std::move(builder));
  return static_cast<int>(scenes.size() - 1);
}

void SceneManager::ClearRegisteredScenes() { Reg().scenes.clear(); }

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(Reg().scenes.size()); }

int SceneManager::GetBuildIndex(std::string_view name) {
  auto& scenes = Reg().scenes;
  for (size_t i = 0; i < scenes.size(); ++i) {
    if (scenes[i].first == name) return static_cast<int>(i);
  }
  return -1;
}

void SceneManager::LoadScene(int buildIndex) {
  if (!ValidIndex(buildIndex)) {
    Log::Error("SceneManager::LoadScene: no scene with build index {}", buildIndex);
    return;
  }
  Request(buildIndex, 0, nullptr);
}

void SceneManager::LoadScene(std::string_view name) {
  const int index = GetBuildIndex(name);
  if (index < 0) {
    Log::Error("SceneManager::LoadScene: no scene named '{}'", name);
    return;
  }
  Request(index, 0, nullptr);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  if (!ValidIndex(buildIndex)) {
    Log::Error("SceneManager::LoadSceneAsync: no scene with build index {}", buildIndex);
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  // One frame of delay: the first ProcessPendingLoad call lowers 1 to 0 and returns, the second
  // one loads.
  Request(buildIndex, 1, op);
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  const int index = GetBuildIndex(name);
  if (index < 0) {
    Log::Error("SceneManager::LoadSceneAsync: no scene named '{}'", name);
    return nullptr;
  }
  return LoadSceneAsync(index);
}

Scene SceneManager::GetActiveScene() { return Engine::Current().scenes().active; }

bool SceneManager::isLoading() { return Engine::Current().scenes().pendingIndex >= 0; }

int SceneManager::AddSceneLoaded(std::function<void(const Scene&)> listener) {
  Registry& r = Reg();
  const int id = r.nextListener++;
  r.listeners.emplace_back(id, std::move(listener));
  return id;
}

void SceneManager::RemoveSceneLoaded(int id) {
  std::erase_if(Reg().listeners, [id](const auto& e) { return e.first == id; });
}

void SceneManager::ProcessPendingLoad() {
  Engine& engine = Engine::Current();
  SceneState& s = engine.scenes();
  if (s.pendingIndex < 0 || s.loading) return;
  if (s.pendingFrames > 0) {
    --s.pendingFrames;
    return;
  }
  const int index = s.pendingIndex;
  auto op = std::move(s.pendingOperation);
  // The slot is emptied before the builder runs, so a load requested by the builder or a listener
  // stays queued for a later call instead of being wiped here.
  s.pendingIndex = -1;
  s.pendingOperation = nullptr;
  if (!ValidIndex(index)) return;  // unregistered in the meantime

  s.loading = true;
  engine.world().DestroySceneObjects();
  s.active = Scene{index, Reg().scenes[static_cast<size_t>(index)].first};
  // Copy: the builder may register scenes.
  SceneManager::Builder builder = Reg().scenes[static_cast<size_t>(index)].second;
  if (builder) builder();
  s.loading = false;
  const Scene loaded = s.active;
  // Iterates over a copy, since a listener may add or remove listeners; one removed during this
  // loop is still called this time.
  auto listeners = Reg().listeners;
  for (auto& entry : listeners) entry.second(loaded);
  if (op) op->Complete();
}

}  // namespace engine
