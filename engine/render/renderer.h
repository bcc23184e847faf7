// Renderer: what the frame loop hands its pictures to. The null renderer below serves the
// headless build and the tests; the window build supplies an OpenGL one with the same calls.
//
// A frame is BeginFrame, any number of mesh and UI submissions, EndFrame. UI batches arrive
// already sorted (canvas order, then hierarchy order), in screen pixels with the origin at the
// lower-left corner, so a renderer only draws them in the order given.
#pragma once

#include <glm/glm.hpp>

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
};

struct MeshDraw {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;  // null: vertex colours only
  glm::mat4 model{1.0f};
  int layer = 0;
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
};

struct RenderStats {
  int frames = 0;
  int meshDraws = 0;     // in the last finished frame
  int uiBatches = 0;     // in the last finished frame
  size_t uiVertices = 0; // in the last finished frame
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

  // The UI batches of the last finished frame, in submission order.
  const std::vector<UIDrawBatch>& lastUI() const { return lastUI_; }
  void SetKeepBatches(bool keep) { keepBatches_ = keep; }

 private:
  RenderStats stats_;
  RenderStats current_;
  bool inFrame_ = false;
  bool keepBatches_ = false;
  std::vector<UIDrawBatch> currentUI_;
  std::vector<UIDrawBatch> lastUI_;
};

}  // namespace engine
