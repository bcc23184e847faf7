// RenderSystem: the engine's renderer and the passes that feed it each frame.
//
// Modules that draw add a pass; in the frame's Render phase the system opens a frame on the
// installed renderer, runs the passes by ascending order and closes the frame. The 3D scene
// is the pass at order 0, seen through the main camera; the UI draws at 1000. Headless
// engines keep the null renderer, which still sees the UI pass but skips the scene walk.
#pragma once

#include "engine/core/engine.h"
#include "engine/render/renderer.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class RenderSystem : public Subsystem {
 public:
  explicit RenderSystem(Engine& engine);
  ~RenderSystem() override;

  static RenderSystem& Current();

  using PassId = uint64_t;
  PassId AddPass(std::function<void(Renderer&)> pass, int order = 0);
  void RemovePass(PassId id);

  Renderer& renderer() { return *renderer_; }
  void SetRenderer(std::unique_ptr<Renderer> renderer);

  // The look every frame starts from (sky, light, fog); the main camera fills in the rest.
  FrameView& look() { return look_; }
  // The view of the frame being drawn, or of the last one.
  const FrameView& frameView() const { return frame_; }

  // Runs one frame's passes now; the Render hook calls it.
  void RenderFrame();

 private:
  struct Pass {
    PassId id;
    int order;
    std::function<void(Renderer&)> fn;
  };
  Engine& engine_;
  Engine::HookId hook_ = 0;
  std::unique_ptr<Renderer> renderer_;
  FrameView look_;
  FrameView frame_;
  std::vector<Pass> passes_;
  PassId nextId_ = 1;
};

}  // namespace engine
