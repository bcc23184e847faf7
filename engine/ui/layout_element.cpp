/*
 * Answers what size a rectangle wants on an axis by polling the components on its object. The
 * LayoutUtility queries pass a getter to one shared search, which merges the answers by priority.
 * Enabling or disabling a LayoutElement queues a rebuild, since either changes those answers.
 */
#include "engine/ui/layout_element.h"

#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <functional>

namespace engine {

namespace {

// Returns 0 for a null rectangle and the fallback when no component gives a value of zero or more.
// If priority 0 reports 80 and priority 1 reports 50, the result is 50; at equal priority it would
// be 80.
float Property(const RectTransform* rect, const std::function<float(const ILayoutElement&)>& get, float fallback) {
  if (!rect) return 0;
  float best = fallback;
  int bestPriority = INT32_MIN;
  for (const auto& c : rect->gameObject()->components()) {
    auto* e = dynamic_cast<const ILayoutElement*>(c.get());
    if (!e || !c->isActiveAndEnabled()) continue;
    if (auto* le = dynamic_cast<const LayoutElement*>(c.get()); le && le->ignoreLayout) continue;
    const float v = get(*e);
    // Skipped before the priority test, so a high-priority element that leaves a value at -1 does
    // not hide a lower one's answer.
    if (v < 0) continue;
    const int p = e->layoutPriority();
    if (p > bestPriority) {
      best = v;
      bestPriority = p;
    } else if (p == bestPriority) {
      best = std::max(best, v);
    }
  }
  return best;
}

}  // namespace

void LayoutElement::OnEnable() {
  if (auto* rt = GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutElement::OnDisable() {
  if (auto* rt = GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
  return axis == 0 ? Property(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0)
                   : Property(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
  const float min = GetMinSize(rect, axis);
  const float pref = axis == 0 ? Property(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0)
                               : Property(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0);
  // Keeps preferred from falling below minimum: a minimum of 60 with a preferred size of 40 gives
  // 60.
  return std::max(min, pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
  return axis == 0 ? Property(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                   : Property(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

bool LayoutUtility::IgnoresLayout(const RectTransform* rect) {
  // Null counts as ignored, so a caller can skip it without a separate test.
  if (!rect) return true;
  for (const auto& c : rect->gameObject()->components()) {
    auto* le = dynamic_cast<const LayoutElement*>(c.get());
    if (le && le->isActiveAndEnabled() && le->ignoreLayout) return true;
  }
  return false;
}

}  // namespace engine
