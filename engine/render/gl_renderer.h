// GlRenderer: the window build's renderer, on OpenGL ES 3.0 (the API the phone target has;
// Mesa serves it on the desktop), reached through libepoxy.
//
// It needs a current GL ES 3 context when it is made (GameWindow makes one). Per frame it
// draws, in order: the sky (a vertical gradient, or the camera's solid colour), the scene's
// opaque meshes in one lit stream, its transparent meshes and unlit ribbons back to front in
// a second stream, overlay ribbons (the swipe trail) over all of it, then the UI batches in
// their order. Consecutive UI batches share a draw
// call whenever their pictures live in the same atlas page (every sprite picture is packed
// into shared pages, glyphs into the font atlas) and their clipping agrees, so a game frame
// stays at a few dozen draw calls. Clipping is a scissor box; a hole batch cuts its rectangle
// out of what it draws through the stencil buffer.
#pragma once

#include "engine/render/renderer.h"

#include <memory>
#include <string>

namespace engine {

class GlRenderer final : public Renderer {
 public:
  // Nullptr (and a log line) when no GL ES 3 context is current or a shader fails.
  static std::unique_ptr<GlRenderer> Create();
  ~GlRenderer() override;

  const char* name() const override;
  void BeginFrame(const FrameView& view) override;
  void DrawMesh(const MeshDraw& draw) override;
  void DrawUI(const UIDrawBatch& batch) override;
  void EndFrame() override;
  bool SaveScreenshot(const std::string& path) override;
  bool CaptureFrame(FramePixels& out) override;
  RenderStats stats() const override;

  // The GL implementation's own name ("llvmpipe (LLVM 15.0.6, 256 bits)").
  const std::string& deviceName() const;

 private:
  GlRenderer();
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace engine
