// Renderer: what the frame loop hands its pictures to. The null renderer below serves the
// headless build and the tests; the window build supplies an OpenGL one with the same calls.
//
// A frame is BeginFrame, any number of mesh and UI submissions, EndFrame. UI batches arrive
// already sorted (canvas order, then hierarchy order), in screen pixels with the origin at the
// lower-left corner, so a renderer only draws them in the order given.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Mesh;
class Material;

struct FrameView {
  int width = 0;
  int height = 0;
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec4 clearColor{0, 0, 0, 1};
  glm::vec3 eye{0.0f};  // the camera's world position
  // The sky: a gradient from the horizon colour (at horizonY of the screen's height) up to
  // the top colour; off, the frame clears to clearColor.
  bool skybox = false;
  glm::vec3 skyTop{0.36f, 0.64f, 0.98f};
  glm::vec3 skyHorizon{0.86f, 0.94f, 1.0f};
  float horizonY = 0.35f;
  glm::vec3 lightDirection{-0.35f, 0.85f, -0.4f};  // towards the light
  // Distances over which far geometry fades into the horizon colour.
  float fogStart = 25.0f;
  float fogEnd = 90.0f;
};

struct MeshDraw {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;  // null: vertex colours only
  glm::mat4 model{1.0f};
  int layer = 0;
  int subMesh = -1;    // -1: every sub-mesh
  bool unlit = false;  // lines, trails and particles keep their colours as given
  bool overlay = false;  // drawn over the whole scene, never hidden by it (the swipe trail)
};

struct UIVertex {
  glm::vec3 position{0};  // screen pixels
  glm::vec4 color{1};     // straight alpha
  glm::vec2 uv{0};
};

// One graphic's triangles. `texture` names a sprite picture or, for text, the font glyph
// atlas ("font:<family>:<px>"); empty means untextured.
struct UIDrawBatch {
  std::string texture;
  std::vector<UIVertex> vertices;
  std::vector<uint32_t> indices;
  bool clip = false;
  glm::vec4 clipRect{0};  // x, y, width, height in screen pixels, when `clip`
  // A hole: nothing of this batch is drawn inside holeRect (a guide's spotlight).
  bool hole = false;
  glm::vec4 holeRect{0};
};

struct RenderStats {
  int frames = 0;
  int meshDraws = 0;     // in the last finished frame
  int uiBatches = 0;     // in the last finished frame
  size_t uiVertices = 0; // in the last finished frame
  int drawCalls = 0;     // GPU draw calls of the last finished frame (0 for the null renderer)
  size_t vertices = 0;   // vertices sent to the GPU in the last finished frame
  size_t spriteTextures = 0;  // sprite textures held apart from the shared pages
};

// A finished frame's pixels, RGBA, rows top first.
struct FramePixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  // The pixel at (x, y) with y counted from the bottom, as screen points are.
  glm::u8vec4 At(int x, int y) const {
    const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual const char* name() const = 0;
  virtual void BeginFrame(const FrameView& view) = 0;
  virtual void DrawMesh(const MeshDraw& draw) = 0;
  virtual void DrawUI(const UIDrawBatch& batch) = 0;
  virtual void EndFrame() = 0;
  // Writes the last finished frame as a PNG; false when this renderer keeps no pixels.
  virtual bool SaveScreenshot(const std::string& path) { return false; }
  // Reads the last finished frame back; false when this renderer keeps no pixels.
  virtual bool CaptureFrame(FramePixels& out) { return false; }
  // Whether the 3D scene should be walked for this renderer; counting-only renderers skip
  // it so headless frames stay cheap.
  virtual bool drawsScene() const { return true; }
  virtual RenderStats stats() const = 0;
};

// Draws nothing; counts what it was given, so tests can see that a frame submitted its UI.
class NullRenderer : public Renderer {
 public:
  const char* name() const override { return "null"; }
  void BeginFrame(const FrameView& view) override;
  void DrawMesh(const MeshDraw& draw) override;
  void DrawUI(const UIDrawBatch& batch) override;
  void EndFrame() override;
  RenderStats stats() const override { return stats_; }
  bool drawsScene() const override { return drawsScene_; }
  void SetDrawsScene(bool on) { drawsScene_ = on; }

  // The UI batches of the last finished frame, in submission order.
  const std::vector<UIDrawBatch>& lastUI() const { return lastUI_; }
  void SetKeepBatches(bool keep) { keepBatches_ = keep; }

 private:
  RenderStats stats_;
  RenderStats current_;
  bool inFrame_ = false;
  bool keepBatches_ = false;
  bool drawsScene_ = false;
  std::vector<UIDrawBatch> currentUI_;
  std::vector<UIDrawBatch> lastUI_;
};

}  // namespace engine
