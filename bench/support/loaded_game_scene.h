// LoadedGameScene: the game scene under the load the frame benchmarks measure: a level
// travelling with its speed lines, six flyers in flight and twenty cut pieces falling, auto-cut
// on so every whole object measures its distance to the lens each frame.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

class LoadedGameScene {
 public:
  // Builds the engine at a screen size; `beforeLoad` runs before the scene loads (a
  // benchmark installs its renderer there).
  LoadedGameScene(int width, int height, const std::function<void(engine::Engine&)>& beforeLoad = {});
  ~LoadedGameScene();

  engine::Engine& engine() { return *engine_; }
  // Back to the road's start, a while of travel, then fresh flyers and pieces.
  void Populate();
  int flyersInFlight() const;
  int pieces() const;

 private:
  std::filesystem::path store_;
  std::unique_ptr<engine::Engine> engine_;
  std::vector<engine::Ref<engine::GameObject>> flyers_;
};
