#include "engine/ui/rect_transform.h"

#include "engine/core/transform.h"

#include <algorithm>

namespace engine {

namespace {
int64_t ParentId(const Transform* t) { return t && t->parent() ? t->parent()->GetInstanceID() : 0; }
}  // namespace

void RectTransform::Awake() { Adopt(); }

// A copy's placement is the anchored one it was copied with: its parent is now the copy of
// the original's, which may come to a different size once the root is placed.
void RectTransform::OnCloned(const CloneMap&) { writtenParent_ = ParentId(transform()); }

void RectTransform::OnInstantiated(bool positioned) {
  Transform* t = transform();
  // Unless the caller placed the copy, it keeps its anchored position under the new parent
  // (a template built on its own has no parent to have anchored it to); either way the tree
  // is laid out again in its new parent's rectangle.
  if (!positioned && adopted_ && t->localPosition() == written_) writtenParent_ = ParentId(t);
  Apply();
}

RectTransform* RectTransform::parentRect() const {
  Transform* t = transform();
  if (!t || !t->parent()) return nullptr;
  // The lookup is cached per parent: rect() asks for it all the way up on every call.
  if (t->parent() != parentTransform_ || !parentRect_) {
    parentTransform_ = t->parent();
    parentRect_ = Ref<RectTransform>(t->parent()->gameObject()->GetComponent<RectTransform>());
  }
  return parentRect_.Get();
}

glm::vec2 RectTransform::ParentSize() const {
  RectTransform* p = parentRect();
  return p ? p->rect().size() : glm::vec2(0);
}

glm::vec2 RectTransform::AnchorReference() const {
  RectTransform* p = parentRect();
  if (!p) return glm::vec2(0);
  const Rect pr = p->rect();
  const glm::vec2 a = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  return pr.min() + pr.size() * a;
}

void RectTransform::Adopt() const {
  Transform* t = transform();
  if (!t) return;
  const glm::vec3& lp = t->localPosition();
  const int64_t parent = ParentId(t);
  if (adopted_ && lp == written_ && parent == writtenParent_) return;
  anchoredPosition_ = glm::vec2(lp) - AnchorReference();
  written_ = lp;
  writtenParent_ = parent;
  adopted_ = true;
}

void RectTransform::Apply() {
  Transform* t = transform();
  if (!t) return;
  Adopt();
  const glm::vec2 ref = AnchorReference();
  const glm::vec3 want(ref + anchoredPosition_, t->localPosition().z);
  if (want != t->localPosition()) t->SetLocalPosition(want);
  written_ = want;
  ApplyChildren();
}

void RectTransform::ApplyChildren() {
  Transform* t = transform();
  for (Transform* child : t->children()) {
    if (auto* rt = child->gameObject()->GetComponent<RectTransform>()) rt->Apply();
  }
}

glm::vec2 RectTransform::anchoredPosition() const {
  Adopt();
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(glm::vec2 v) {
  Adopt();
  anchoredPosition_ = v;
  Transform* t = transform();
  if (!t) return;
  // Only this object moves: the children ride along in its local space.
  const glm::vec3 want(AnchorReference() + v, t->localPosition().z);
  t->SetLocalPosition(want);
  written_ = want;
}

glm::vec3 RectTransform::anchoredPosition3D() const {
  Adopt();
  return {anchoredPosition_, transform() ? transform()->localPosition().z : 0.0f};
}

void RectTransform::SetAnchoredPosition3D(glm::vec3 v) {
  Adopt();
  anchoredPosition_ = glm::vec2(v);
  Transform* t = transform();
  if (!t) return;
  const glm::vec3 want(AnchorReference() + glm::vec2(v), v.z);
  t->SetLocalPosition(want);
  written_ = want;
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
  Adopt();
  anchorMin_ = v;
  Apply();
}

void RectTransform::SetAnchorMax(glm::vec2 v) {
  Adopt();
  anchorMax_ = v;
  Apply();
}

void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
  Adopt();
  anchorMin_ = min;
  anchorMax_ = max;
  Apply();
}

void RectTransform::SetPivot(glm::vec2 v) {
  Adopt();
  pivot_ = v;
  Apply();
}

void RectTransform::SetSizeDelta(glm::vec2 v) {
  Adopt();
  if (v == sizeDelta_) return;
  sizeDelta_ = v;
  Apply();
}

Rect RectTransform::rect() const {
  const glm::vec2 size = sizeDelta_ + ParentSize() * (anchorMax_ - anchorMin_);
  return Rect(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  const int i = static_cast<int>(axis);
  glm::vec2 sd = sizeDelta_;
  sd[i] = size - ParentSize()[i] * (anchorMax_[i] - anchorMin_[i]);
  SetSizeDelta(sd);
}

glm::vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }

glm::vec2 RectTransform::offsetMax() const {
  return anchoredPosition() + sizeDelta_ * (glm::vec2(1) - pivot_);
}

void RectTransform::SetOffsetMin(glm::vec2 v) {
  Adopt();
  const glm::vec2 d = v - offsetMin();
  sizeDelta_ -= d;
  anchoredPosition_ += d * (glm::vec2(1) - pivot_);
  Apply();
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
  Adopt();
  const glm::vec2 d = v - offsetMax();
  sizeDelta_ += d;
  anchoredPosition_ += d * pivot_;
  Apply();
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
  Adopt();
  const Rect r = rect();
  std::array<glm::vec3, 4> c = {glm::vec3(r.xMin(), r.yMin(), 0), glm::vec3(r.xMin(), r.yMax(), 0),
                                glm::vec3(r.xMax(), r.yMax(), 0), glm::vec3(r.xMax(), r.yMin(), 0)};
  Transform* t = transform();
  if (!t) return c;
  const glm::mat4& m = t->localToWorldMatrix();
  for (auto& p : c) p = glm::vec3(m * glm::vec4(p, 1));
  return c;
}

Rect RectTransform::worldRect() const {
  const auto c = GetWorldCorners();
  glm::vec2 lo(c[0]), hi(c[0]);
  for (const auto& p : c) {
    lo = glm::min(lo, glm::vec2(p));
    hi = glm::max(hi, glm::vec2(p));
  }
  return Rect::MinMax(lo, hi);
}

}  // namespace engine
