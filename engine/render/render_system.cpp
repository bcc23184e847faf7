/*
 * Runs the registered passes between BeginFrame and EndFrame whenever the engine reaches its
 * Render phase. The view is settled before the first pass, from the look, the screen size and, for
 * renderers that draw the scene, the main camera.
 */
#include "engine/render/render_system.h"

#include "engine/core/camera.h"
#include "engine/render/scene_pass.h"

#include <algorithm>

namespace engine {

RenderSystem::RenderSystem(Engine& engine) : engine_(engine), renderer_(std::make_unique<NullRenderer>()) {
  hook_ = engine_.AddHook(FramePhase::Render, [this] { RenderFrame(); });
  look_.skybox = true;
  AddPass([this](Renderer& r) {
    if (!r.drawsScene()) return;
    if (const Camera* camera = Camera::main()) DrawScene(r, frame_, camera->cullingMask());
  }, 0);
}

RenderSystem::~RenderSystem() = default;

RenderSystem& RenderSystem::Current() { return Engine::Current().GetSubsystem<RenderSystem>(); }

RenderSystem::PassId RenderSystem::AddPass(std::function<void(Renderer&)> pass, int order) {
  const PassId id = nextId_++;
  passes_.push_back(Pass{id, order, std::move(pass)});
  // Stable, so passes of equal order run as added; the constructor's scene pass thus precedes
  // later ones at order 0.
  std::stable_sort(passes_.begin(), passes_.end(), [](const Pass& a, const Pass& b) { return a.order < b.order; });
  return id;
}

void RenderSystem::RemovePass(PassId id) {
  std::erase_if(passes_, [&](const Pass& p) { return p.id == id; });
}

void RenderSystem::SetRenderer(std::unique_ptr<Renderer> renderer) {
  // Null brings back the null renderer, so renderer_ is never empty.
  renderer_ = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
}

void RenderSystem::RenderFrame() {
  frame_ = look_;
  frame_.width = engine_.screen().width;
  frame_.height = engine_.screen().height;
  if (renderer_->drawsScene()) {
    if (const Camera* camera = Camera::main()) ApplyCamera(*camera, frame_);
  }
  renderer_->BeginFrame(frame_);
  // A pass may add or remove passes; walk a copy.
  const auto passes = passes_;
  // A pass removed during this walk still runs this frame; an added one waits for the next.
  for (const auto& p : passes) p.fn(*renderer_);
  renderer_->EndFrame();
}

}  // namespace engine
