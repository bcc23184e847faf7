/*
 * Tallies a frame's submissions in a working record that EndFrame publishes, so stats() and
 * lastUI() keep describing the last finished frame while another is open.
 */
#include "engine/render/renderer.h"

#include <spdlog/spdlog.h>

namespace engine {

void NullRenderer::BeginFrame(const FrameView& view) {
  if (inFrame_) spdlog::warn("render: BeginFrame inside a frame; the open frame is dropped");
  inFrame_ = true;
  // Carries over only the running frame total; the per-frame counts restart at zero.
  current_ = RenderStats{stats_.frames};
  currentUI_.clear();
}

void NullRenderer::DrawMesh(const MeshDraw& draw) {
  if (!inFrame_ || draw.mesh == nullptr) return;
  ++current_.meshDraws;
}

void NullRenderer::DrawUI(const UIDrawBatch& batch) {
  if (!inFrame_) return;
  ++current_.uiBatches;
  current_.uiVertices += batch.vertices.size();
  if (keepBatches_) currentUI_.push_back(batch);
}

void NullRenderer::EndFrame() {
  if (!inFrame_) return;
  inFrame_ = false;
  current_.frames = stats_.frames + 1;
  stats_ = current_;
  lastUI_.swap(currentUI_);
}

}  // namespace engine
