// Graphic: the base of everything a canvas draws (images, texts). A graphic builds its mesh
// in its own local space — a quad by default — and mesh effects on the same object (outline,
// shadow, gradient) then rework the vertices. The mesh is cached until something it depends on
// changes (colour, sprite, text, the rectangle's size), so a still frame rebuilds nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/render/renderer.h"
#include "engine/ui/rect.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace engine {

class Canvas;
class RectTransform;

// The vertices and triangles of one graphic while it is being built.
class VertexHelper {
 public:
  std::vector<UIVertex> vertices;
  std::vector<uint32_t> indices;

  void Clear() {
    vertices.clear();
    indices.clear();
  }
  int currentVertCount() const { return static_cast<int>(vertices.size()); }
  void AddVert(const UIVertex& v) { vertices.push_back(v); }
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
  // Corners in the order lower-left, upper-left, upper-right, lower-right.
  void AddQuad(const UIVertex (&quad)[4]);
  void AddRect(const Rect& r, const glm::vec4& color, const Rect& uv = Rect(0, 0, 1, 1));
};

class Graphic : public Component {
 public:
  Graphic() = default;
  Graphic(const Graphic& other);

  const glm::vec4& color() const { return color_; }
  void SetColor(const glm::vec4& c);
  // Shortcuts for fades: only the alpha channel.
  float alpha() const { return color_.a; }
  void SetAlpha(float a);

  // A colour multiplied in when drawing, apart from color(): buttons tint their graphic
  // this way, so code that recolours the graphic and the tint never overwrite each other.
  const glm::vec4& tint() const { return tint_; }
  void SetTint(const glm::vec4& t) { tint_ = t; }

  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }

  RectTransform* rectTransform() const;
  // The nearest canvas at or above this object; null when the graphic is on no canvas.
  Canvas* canvas() const;

  // Whether a screen point hits this graphic: inside its rectangle, and every raycast
  // filter on the object and its ancestors lets it through.
  virtual bool Raycast(glm::vec2 screenPoint) const;

  // The mesh in local space, rebuilt when dirty.
  const VertexHelper& GetMesh();
  void SetVerticesDirty() { dirty_ = true; }
  // The picture this graphic draws with; empty for plain colour. Stable between changes.
  virtual const std::string& textureName() const;

  // A rectangle (screen pixels) this graphic leaves undrawn, for overlays with a hole; the
  // renderer cuts it out with the stencil buffer. None by default.
  virtual bool HoleRect(Rect& out) const { return false; }

  // Appends this graphic's triangles in world space with `tint` (canvas-group alpha).
  void AppendWorldMesh(UIDrawBatch& batch, float groupAlpha);

  void OnEnable() override;
  void OnDisable() override;

 protected:
  virtual void OnPopulateMesh(VertexHelper& vh);
  bool dirty_ = true;

 private:
  glm::vec4 color_{1.0f};
  glm::vec4 tint_{1.0f};
  bool raycastTarget_ = true;
  VertexHelper mesh_;
  mutable Ref<RectTransform> rect_;
  Rect builtRect_{};
};

// Reworks a graphic's vertices after it built them.
class BaseMeshEffect : public Component {
 public:
  virtual void ModifyMesh(VertexHelper& vh) = 0;
  Graphic* graphic() const;
  void OnEnable() override { Touch(); }
  void OnDisable() override { Touch(); }
  uint32_t UpdatePhases() const override { return 0; }

 protected:
  void Touch() const;
};

// Lets a component decide where a raycast may hit its object and its children.
class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(glm::vec2 screenPoint) const = 0;
};

}  // namespace engine
