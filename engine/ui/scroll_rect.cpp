/*
 * Moves a content rectangle behind a viewport by dragging, springing and gliding, always through
 * the content's anchored position. Bounds are compared in the viewport's local space, and
 * CalculateOffset gives the correction that brings the content back over the view. Drag events
 * place the content directly; LateUpdate does the motion between drags, measures the drag speed
 * that becomes the glide, and reports changes of the normalised position.
 */
#include "engine/ui/scroll_rect.h"

#include "engine/core/object_ops.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Softens an overshoot so that it grows ever more slowly and stays below the view size. An
// overshoot of 100 in a view of 200 gives (1 - 1/1.275) * 200, about 43. The sign follows the
// input.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  const float sign = overStretching < 0 ? -1.0f : 1.0f;
  return (1 - (1 / ((std::abs(overStretching) * 0.55f / viewSize) + 1))) * viewSize * sign;
}

// Critically damped spring towards target, as animation libraries do it.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // The floor keeps omega finite when the smoothing time is zero.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * dt;
  const float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // If the step reached or passed the target, it stops there with no speed left, so a long frame
  // cannot make the spring swing across.
  if ((target - current > 0) == (output > target)) {
    output = target;
    velocity = dt > 0 ? (output - target) / dt : 0;
  }
  return output;
}

}  // namespace

// Copies settings and references only. Velocity, drag state and onValueChanged start at their
// defaults in the copy, and a new setting has to be added to this list to be carried over.
ScrollRect::ScrollRect(const ScrollRect& other)
    : Behaviour<ScrollRect>(other),
      horizontal(other.horizontal),
      vertical(other.vertical),
      movementType(other.movementType),
      elasticity(other.elasticity),
      inertia(other.inertia),
      decelerationRate(other.decelerationRate),
      content_(other.content_),
      viewport_(other.viewport_) {}

// The copy constructor took over the original's references, so both go through the clone map here.
void ScrollRect::OnCloned(const CloneMap& map) {
  map.Remap(content_);
  map.Remap(viewport_);
}

void ScrollRect::SetContent(RectTransform* content) { content_ = Ref<RectTransform>(content); }

RectTransform* ScrollRect::viewport() const {
  if (RectTransform* v = viewport_.Get()) return v;
  return GetComponent<RectTransform>();
}

void ScrollRect::SetViewport(RectTransform* viewport) { viewport_ = Ref<RectTransform>(viewport); }

Rect ScrollRect::viewBounds() const {
  RectTransform* v = viewport();
  return v ? v->rect() : Rect();
}

Rect ScrollRect::contentBounds() const {
  RectTransform* c = content();
  RectTransform* v = viewport();
  if (!c || !v) return Rect();
  // All four corners are converted, so the box also encloses content that is rotated or mirrored
  // relative to the viewport.
  const auto corners = c->GetWorldCorners();
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (const auto& w : corners) {
    const glm::vec2 p(v->transform()->InverseTransformPoint(w));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Content smaller than the view counts as view-sized around its pivot, so it rests
  // where its pivot says rather than sliding about.
  glm::vec2 size = hi - lo, pos = lo;
  const glm::vec2 viewSize = v->rect().size();
  const glm::vec2 excess = viewSize - size;
  for (int axis = 0; axis < 2; ++axis) {
    if (excess[axis] > 0) {
      // With a view of 100, content of 60 and pivot 1, the lower edge moves down by 40 and the
      // upper edge stays; with pivot 0 the lower edge stays instead.
      pos[axis] -= excess[axis] * c->pivot()[axis];
      size[axis] = viewSize[axis];
    }
  }
  return Rect(pos.x, pos.y, size.x, size.y);
}

float ScrollRect::NormalizedOnAxis(int axis) const {
  const Rect c = contentBounds(), v = viewBounds();
  const float hidden = c.size()[axis] - v.size()[axis];
  // Nothing is hidden, so there is no length to divide by; the answer is one end or the other.
  if (hidden <= 0) return v.min()[axis] > c.min()[axis] ? 1.0f : 0.0f;
  return (v.min()[axis] - c.min()[axis]) / hidden;
}

// Solves NormalizedOnAxis for the content's lower edge. With a view from -50 to 50 and content 400
// long, 0.5 asks for -50 - 0.5 * 300 = -200. The value is not clamped, and listeners hear of the
// move from LateUpdate, not from here.
void ScrollRect::SetNormalizedOnAxis(float value, int axis) {
  RectTransform* c = content();
  if (!c) return;
  const Rect cb = contentBounds(), vb = viewBounds();
  const float hidden = cb.size()[axis] - vb.size()[axis];
  const float targetMin = vb.min()[axis] - value * hidden;
  glm::vec2 ap = c->anchoredPosition();
  const float delta = targetMin - cb.min()[axis];
  if (std::abs(delta) > 0.001f) {
    ap[axis] += delta;
    c->SetAnchoredPosition(ap);
    velocity_[axis] = 0;
  }
}

glm::vec2 ScrollRect::normalizedPosition() const { return {NormalizedOnAxis(0), NormalizedOnAxis(1)}; }
void ScrollRect::SetNormalizedPosition(glm::vec2 p) {
  SetNormalizedOnAxis(p.x, 0);
  SetNormalizedOnAxis(p.y, 1);
}
float ScrollRect::horizontalNormalizedPosition() const { return NormalizedOnAxis(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetNormalizedOnAxis(v, 0); }
float ScrollRect::verticalNormalizedPosition() const { return NormalizedOnAxis(1); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalizedOnAxis(v, 1); }

// Takes a move not yet made and returns what must be added to it to keep the view covered. With a
// view from 0 to 100 and content from 0 to 300, a move of 30 opens a gap on the left, so the
// offset is -30. Axes that do not scroll give 0.
glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
  glm::vec2 offset(0);
  if (movementType == MovementType::Unrestricted) return offset;
  const Rect c = contentBounds(), v = viewBounds();
  const glm::vec2 min = c.min() + delta, max = c.max() + delta;
  for (int axis = 0; axis < 2; ++axis) {
    if (axis == 0 ? !horizontal : !vertical) continue;
    if (min[axis] > v.min()[axis]) {
      offset[axis] = v.min()[axis] - min[axis];
    } else if (max[axis] < v.max()[axis]) {
      offset[axis] = v.max()[axis] - max[axis];
    }
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(glm::vec2 p) {
  RectTransform* c = content();
  if (!c) return;
  const glm::vec2 cur = c->anchoredPosition();
  // An axis that does not scroll keeps its present coordinate, whatever the caller worked out for
  // it.
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (p != cur) c->SetAnchoredPosition(p);
}

// Measured in the viewport, which stays put while the content moves under the pointer.
glm::vec2 ScrollRect::LocalCursor(glm::vec2 screen) const {
  RectTransform* v = viewport();
  return v ? glm::vec2(v->transform()->InverseTransformPoint(glm::vec3(screen, 0))) : screen;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) { velocity_ = glm::vec2(0); }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content()) return;
  // From the press, not from where the drag threshold was crossed, so the content stays
  // under the finger.
  pointerStart_ = LocalCursor(e.pressPosition);
  contentStart_ = content()->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !isActiveAndEnabled() || !content()) return;
  const glm::vec2 delta = LocalCursor(e.position) - pointerStart_;
  // Built from the drag's start rather than the last event, so edge corrections and rubber banding
  // do not add up over events.
  glm::vec2 position = contentStart_ + delta;
  const glm::vec2 offset = CalculateOffset(position - content()->anchoredPosition());
  position += offset;
  if (movementType == MovementType::Elastic) {
    const Rect v = viewBounds();
    // The offset has already put the content on the edge; this lets it past again by the softened
    // share. An offset of -100 in a view of 200 ends about 43 beyond the edge.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, v.width);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, v.height);
  }
  SetContentAnchoredPosition(position);
}

// The velocity is left alone, so LateUpdate can carry it on as a glide.
void ScrollRect::OnEndDrag(PointerEventData& e) { dragging_ = false; }

void ScrollRect::LateUpdate() {
  RectTransform* c = content();
  if (!c) return;
  const float dt = Time::unscaledDeltaTime();
  // A view scaled to nothing (a panel popping in from scale 0) has no inverse: its bounds
  // would read as nonsense, and springing towards them would fling the content away for good.
  RectTransform* v = viewport();
  // Written as a negated comparison so that a NaN determinant also returns.
  if (!v || !(std::abs(glm::determinant(glm::mat3(v->transform()->localToWorldMatrix()))) > 1e-12f)) return;
  const glm::vec2 offset = CalculateOffset(glm::vec2(0));
  if (!dragging_ && dt > 0 && (offset != glm::vec2(0) || velocity_ != glm::vec2(0))) {
    glm::vec2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && offset[axis] != 0) {
        float speed = velocity_[axis];
        // The target is the position at which the gap closes, recomputed from the current offset
        // each frame.
        position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity, dt);
        if (std::abs(speed) < 1) speed = 0;
        velocity_[axis] = speed;
      } else if (inertia) {
        // Raising the rate to the power dt makes the slowdown independent of frame rate: at 0.135,
        // a speed of 200 is down to 27 after one second. Speeds below 1 are cut to 0 so that the
        // glide ends.
        velocity_[axis] *= std::pow(decelerationRate, dt);
        if (std::abs(velocity_[axis]) < 1) velocity_[axis] = 0;
        position[axis] += velocity_[axis] * dt;
      } else {
        velocity_[axis] = 0;
      }
    }
    // The correction is taken for the whole proposed step, before it is written, so clamped
    // content never shows a gap from gliding.
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0) {
    const glm::vec2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
    // Blends towards the measured speed to even out jerky pointer input: a frame of 0.02 s takes
    // 20 percent of the new value. The cap at 1 stops long frames from extrapolating.
    velocity_ = glm::mix(velocity_, newVelocity, std::min(1.0f, dt * 10));
  }
  // Stored after this frame's motion, so the next speed measurement covers only later movement.
  prevPosition_ = c->anchoredPosition();
  const glm::vec2 n = normalizedPosition();
  if (n != lastNormalized_) {
    lastNormalized_ = n;
    onValueChanged.Invoke(n);
  }
}

}  // namespace engine
