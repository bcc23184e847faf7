/*
 * Builds and caches a graphic's mesh, tests screen points against its rectangle and appends its
 * triangles to a draw batch. GetMesh rebuilds when the graphic is dirty or its rectangle changed:
 * OnPopulateMesh fills the vertices, then the enabled mesh effects on the same object rework them.
 * AppendWorldMesh applies the transform, tint and group alpha to copies, so moving or fading a
 * graphic leaves the cached mesh untouched.
 */
#include "engine/ui/graphic.h"

#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

void VertexHelper::AddQuad(const UIVertex (&quad)[4]) {
  const uint32_t start = static_cast<uint32_t>(vertices.size());
  for (const auto& v : quad) vertices.push_back(v);
  // The two triangles share the diagonal from corner 0 to corner 2; with 8 vertices already
  // present the indices are 8, 9, 10 and 10, 11, 8.
  AddTriangle(start, start + 1, start + 2);
  AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddRect(const Rect& r, const glm::vec4& color, const Rect& uv) {
  UIVertex q[4];
  q[0] = {{r.xMin(), r.yMin(), 0}, color, {uv.xMin(), uv.yMin()}};
  q[1] = {{r.xMin(), r.yMax(), 0}, color, {uv.xMin(), uv.yMax()}};
  q[2] = {{r.xMax(), r.yMax(), 0}, color, {uv.xMax(), uv.yMax()}};
  q[3] = {{r.xMax(), r.yMin(), 0}, color, {uv.xMax(), uv.yMin()}};
  AddQuad(q);
}

// Only the colour and the raycast flag carry over; the copy starts with a white tint and a dirty,
// empty mesh, which it builds for itself.
Graphic::Graphic(const Graphic& other)
    : Component(other), color_(other.color_), raycastTarget_(other.raycastTarget_) {}  // rect_ found anew

void Graphic::OnEnable() {
  dirty_ = true;
  UISystem::Current().Enroll<Graphic>(this, &UISystem::Node::graphic, true);
}

void Graphic::OnDisable() { UISystem::Current().Enroll<Graphic>(this, &UISystem::Node::graphic, false); }

void Graphic::SetColor(const glm::vec4& c) {
  // Setting the same colour every frame must not throw away the cached mesh.
  if (c == color_) return;
  color_ = c;
  dirty_ = true;
}

void Graphic::SetAlpha(float a) {
  glm::vec4 c = color_;
  c.a = a;
  SetColor(c);
}

RectTransform* Graphic::rectTransform() const {
  // The lookup repeats whenever the cached reference is empty, so a RectTransform added later is
  // still found.
  if (RectTransform* r = rect_.Get()) return r;
  rect_ = Ref<RectTransform>(GetComponent<RectTransform>());
  return rect_.Get();
}

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(); }

// The raycastTarget flag is not consulted here; this answers only for the rectangle and the
// filters.
bool Graphic::Raycast(glm::vec2 screenPoint) const {
  RectTransform* rt = rectTransform();
  if (!rt) return false;
  // The rectangle test is done in local space, so rotated or scaled graphics hit correctly.
  const glm::vec3 local = transform()->InverseTransformPoint(glm::vec3(screenPoint, 0));
  if (!rt->rect().Contains(glm::vec2(local))) return false;
  for (Transform* t = transform(); t != nullptr; t = t->parent()) {
    for (const auto& c : t->gameObject()->components()) {
      auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c.get());
      if (!filter || !c->isActiveAndEnabled()) continue;
      // A single refusal, on this object or any ancestor up to the top, rejects the hit.
      if (!filter->IsRaycastLocationValid(screenPoint)) return false;
    }
  }
  return true;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  vh.AddRect(rt->rect(), color_);
}

const VertexHelper& Graphic::GetMesh() {
  RectTransform* rt = rectTransform();
  const Rect r = rt ? rt->rect() : Rect();
  // Comparing the rectangle catches a resize that nobody reported through SetVerticesDirty.
  if (dirty_ || !(r == builtRect_)) {
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    for (const auto& c : gameObject()->components()) {
      auto* effect = dynamic_cast<BaseMeshEffect*>(c.get());
      // Effects run in component order, each working on what the previous one left.
      if (effect && effect->isActiveAndEnabled()) effect->ModifyMesh(mesh_);
    }
    builtRect_ = r;
    // Cleared last, so a dirty mark set while populating or by an effect does not cause another
    // rebuild.
    dirty_ = false;
  }
  return mesh_;
}

void Graphic::AppendWorldMesh(UIDrawBatch& batch, float groupAlpha) {
  const VertexHelper& mesh = GetMesh();
  const glm::mat4& m = transform()->localToWorldMatrix();
  // Mesh indices count from zero, so they are shifted past the vertices already in the batch:
  // after 4 vertices, index 2 becomes 6.
  const uint32_t base = static_cast<uint32_t>(batch.vertices.size());
  batch.vertices.reserve(batch.vertices.size() + mesh.vertices.size());
  batch.indices.reserve(batch.indices.size() + mesh.indices.size());
  for (const auto& v : mesh.vertices) {
    UIVertex w = v;
    w.position = glm::vec3(m * glm::vec4(v.position, 1));
    w.color *= tint_;
    // Alphas multiply: colour 0.8, tint 0.5 and group 0.5 draw at 0.2.
    w.color.a *= groupAlpha;
    batch.vertices.push_back(w);
  }
  for (uint32_t i : mesh.indices) batch.indices.push_back(base + i);
}

const std::string& Graphic::textureName() const {
  // Static so the returned reference outlives the call.
  static const std::string none;
  return none;
}

Graphic* BaseMeshEffect::graphic() const { return GetComponent<Graphic>(); }

void BaseMeshEffect::Touch() const {
  // GetMesh skips disabled effects, so switching one on or off has to force a rebuild.
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

}  // namespace engine
