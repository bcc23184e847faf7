/*
 * Keeps a queue of layout roots and runs the four layout passes over the subtree of each. Marking
 * climbs to the outermost enclosing group and queues it once; RebuildPending then empties the
 * queue through ForceRebuildLayoutImmediate. Inactive objects are skipped with their whole
 * subtree, and so are disabled components.
 */
#include "engine/ui/layout_rebuilder.h"

#include "engine/core/transform.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

#include <vector>

namespace engine {

namespace {

std::vector<Ref<RectTransform>>& Pending() {
  static std::vector<Ref<RectTransform>> pending;
  return pending;
}

template <class F>
void Calculate(RectTransform* rect, F&& f) {
  if (!rect || !rect->gameObject()->activeInHierarchy()) return;
  // Children are measured first, because a group adds up its children's answers.
  for (Transform* child : rect->transform()->children()) {
    Calculate(child->gameObject()->GetComponent<RectTransform>(), f);
  }
  for (const auto& c : rect->gameObject()->components()) {
    if (auto* e = dynamic_cast<ILayoutElement*>(c.get()); e && c->isActiveAndEnabled()) f(*e);
  }
}

template <class F>
void Control(RectTransform* rect, F&& f) {
  if (!rect || !rect->gameObject()->activeInHierarchy()) return;
  // Self controllers run first, so a group on the same object places its children within the size
  // a fitter has just set.
  std::vector<ILayoutController*> self, others;
  for (const auto& c : rect->gameObject()->components()) {
    auto* ctl = dynamic_cast<ILayoutController*>(c.get());
    if (!ctl || !c->isActiveAndEnabled()) continue;
    (dynamic_cast<ILayoutSelfController*>(ctl) ? self : others).push_back(ctl);
  }
  for (auto* ctl : self) f(*ctl);
  for (auto* ctl : others) f(*ctl);
  for (Transform* child : rect->transform()->children()) {
    Control(child->gameObject()->GetComponent<RectTransform>(), f);
  }
}

bool HasGroup(const Transform* t) {
  for (const auto& c : t->gameObject()->components()) {
    if (dynamic_cast<LayoutGroup*>(c.get()) && c->isActiveAndEnabled()) return true;
  }
  return false;
}

}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
  if (!rect) return;
  Calculate(rect, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); });
  Control(rect, [](ILayoutController& c) { c.SetLayoutHorizontal(); });
  // Must follow the horizontal set pass: a flexible grid, for one, derives its row count from the
  // width.
  Calculate(rect, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); });
  Control(rect, [](ILayoutController& c) { c.SetLayoutVertical(); });
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
  if (!rect) return;
  // Climb while the parent lays its children out: its layout depends on this one.
  Transform* root = rect->transform();
  // The climb stops at the first parent without an enabled group or a rectangle; a child in a row
  // inside a column queues the column.
  while (root->parent() && HasGroup(root->parent()) && root->parent()->gameObject()->GetComponent<RectTransform>()) {
    root = root->parent();
  }
  RectTransform* rootRect = root->gameObject()->GetComponent<RectTransform>();
  auto& pending = Pending();
  for (const auto& p : pending) {
    // Many changes under one root in a frame cost a single rebuild.
    if (p.Get() == rootRect) return;
  }
  pending.emplace_back(rootRect);
}

void LayoutRebuilder::RebuildPending() {
  auto& pending = Pending();
  if (pending.empty()) return;
  std::vector<Ref<RectTransform>> batch;
  // Marks made while the batch runs go into the emptied queue for the next call, so the list being
  // walked does not change.
  batch.swap(pending);
  for (const auto& r : batch) {
    // An entry whose reference now yields null is passed over.
    if (RectTransform* rect = r.Get()) ForceRebuildLayoutImmediate(rect);
  }
}

size_t LayoutRebuilder::pendingCount() { return Pending().size(); }

}  // namespace engine
