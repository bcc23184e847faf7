/*
 * Fits root canvases to the screen, works out which canvas a nested one sorts with, and enrolls
 * canvases, groups and masks with the current UISystem while they are enabled. Each fit takes its
 * scale from a CanvasScaler on the same object if there is one, then rewrites the rectangle only
 * when the screen size or scale differs from the last fit. That last fit is remembered per canvas
 * and forgotten on cloning.
 */
#include "engine/ui/canvas.h"

#include "engine/core/object_ops.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Canvas::SetScaleFactor(float f) {
  // Negated so that NaN is rejected along with zero and negatives; FitToScreen divides by this
  // value.
  if (!(f > 0)) return;
  scaleFactor_ = f;
}

bool Canvas::isRootCanvas() const {
  Transform* p = transform() ? transform()->parent() : nullptr;
  // The search starts at the parent so this canvas does not find itself.
  return p == nullptr || p->gameObject()->GetComponentInParent<Canvas>() == nullptr;
}

Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  for (Transform* t = transform()->parent(); t != nullptr; t = t->parent()) {
    // Each canvas found higher up replaces the last, so the topmost wins; with none above, the
    // result is this canvas.
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) root = c;
  }
  return root;
}

int Canvas::renderOrder() const {
  if (overrideSorting_ || isRootCanvas()) return sortingOrder_;
  Transform* p = transform()->parent();
  Canvas* parent = p ? p->gameObject()->GetComponentInParent<Canvas>() : nullptr;
  // Recurses upwards until a canvas is root or overriding: order 9 nested under a root of order 5
  // yields 5, or 9 with the override on.
  return parent ? parent->renderOrder() : sortingOrder_;
}

// A canvas is always a rectangle, and a root one covers the screen from its first frame, so
// children laid out in Awake or Start already see the screen's size.
void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
  FitToScreen(Screen::width(), Screen::height());
  UISystem& ui = UISystem::Current();
  ui.AddCanvas(this);
  ui.Enroll<Canvas>(this, &UISystem::Node::canvas, true);
}

void Canvas::OnDisable() {
  UISystem& ui = UISystem::Current();
  ui.RemoveCanvas(this);
  ui.Enroll<Canvas>(this, &UISystem::Node::canvas, false);
}

void CanvasGroup::OnEnable() { UISystem::Current().Enroll<CanvasGroup>(this, &UISystem::Node::group, true); }
void CanvasGroup::OnDisable() { UISystem::Current().Enroll<CanvasGroup>(this, &UISystem::Node::group, false); }
void RectMask2D::OnEnable() { UISystem::Current().Enroll<RectMask2D>(this, &UISystem::Node::mask, true); }
void RectMask2D::OnDisable() { UISystem::Current().Enroll<RectMask2D>(this, &UISystem::Node::mask, false); }

void Canvas::OnCloned(const CloneMap& map) {
  // No screen matches -1, so a cloned root canvas cannot take FitToScreen's early return on values
  // copied from its source.
  fitted_ = {-1, -1};
  fittedScale_ = -1;
}

void Canvas::FitToScreen(int width, int height) {
  if (!isRootCanvas()) return;
  // Runs before the comparison below so a changed scaler is noticed; it replaces any factor given
  // to SetScaleFactor.
  if (auto* scaler = GetComponent<CanvasScaler>()) scaleFactor_ = scaler->ScaleFor(width, height);
  if (fitted_ == glm::ivec2(width, height) && fittedScale_ == scaleFactor_) return;
  RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  // Recorded only once a RectTransform is found, so a canvas lacking one tries again on the next
  // call.
  fitted_ = {width, height};
  fittedScale_ = scaleFactor_;
  transform()->SetLocalScale(glm::vec3(scaleFactor_, scaleFactor_, 1));
  rt->SetAnchors(glm::vec2(0), glm::vec2(0));
  rt->SetPivot(glm::vec2(0.5f));
  // A 2160x3840 screen at scale 2 gives a 1080x1920 rectangle, which the local scale of 2 brings
  // back to screen pixels.
  rt->SetSizeDelta(glm::vec2(width, height) / scaleFactor_);
  // A root canvas has no parent rectangle: its anchored position is its local position.
  rt->SetAnchoredPosition(glm::vec2(width, height) * 0.5f);
  rt->Apply();
}

float CanvasScaler::ScaleFor(int width, int height) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || width <= 0 || height <= 0) return 1;
  // Blend in log space, so matching halfway between width and height is symmetric.
  const float lw = std::log2(static_cast<float>(width) / referenceResolution.x);
  const float lh = std::log2(static_cast<float>(height) / referenceResolution.y);
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // With reference 1080x1920 and screen 2160x1920, lw is 1 and lh is 0: match 0 gives 2, match 1
  // gives 1, and 0.5 gives about 1.41.
  return std::exp2(lw + (lh - lw) * m);
}

}  // namespace engine
