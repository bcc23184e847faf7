// Scenes by build index and by name. A scene is a builder function registered once at
// start-up (the "build settings"); loading one destroys every object that is not
// persistent and runs the builder. Loads happen at the end of the frame that asked for
// them, as in Unity; an asynchronous load completes at the end of the following frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Scene {
  int buildIndex = -1;
  std::string name;
  bool IsValid() const { return buildIndex >= 0; }
};

// Progress of an asynchronous load; completion callbacks run on the main thread once the
// new scene is built.
class AsyncOperation {
 public:
  bool isDone() const { return done_; }
  float progress() const { return done_ ? 1.0f : 0.0f; }
  // Runs at once if the load is already done.
  void OnCompleted(std::function<void()> callback);

 private:
  friend class SceneManager;
  void Complete();
  bool done_ = false;
  std::vector<std::function<void()>> callbacks_;
};

// Per-engine loading state.
struct SceneState {
  Scene active;
  int pendingIndex = -1;
  int pendingFrames = 0;  // frames to wait before loading
  std::shared_ptr<AsyncOperation> pendingOperation;
  bool loading = false;
};

class SceneManager {
 public:
  using Builder = std::function<void()>;

  // Returns the build index. Registering an existing name replaces its builder.
  static int RegisterScene(std::string name, Builder builder);
  static void ClearRegisteredScenes();
  static int sceneCountInBuildSettings();
  static int GetBuildIndex(std::string_view name);

  static void LoadScene(int buildIndex);
  static void LoadScene(std::string_view name);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);

  static Scene GetActiveScene();
  static bool isLoading();

  // Called after every load with the new scene; returns an id for RemoveSceneLoaded.
  static int AddSceneLoaded(std::function<void(const Scene&)> listener);
  static void RemoveSceneLoaded(int id);

  // Frame-loop entry: performs a load that is due.
  static void ProcessPendingLoad();
};

}  // namespace engine
