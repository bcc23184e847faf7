// LayoutRebuilder: runs the layout of a subtree — sizes are measured bottom-up and set
// top-down, first for widths, then for heights (heights may depend on widths, as wrapped
// text does).
//
// Changes mark their layout root for a rebuild at the end of the frame; ForceRebuildLayout-
// Immediate does it at once, for code that must read the result in the same frame.
#pragma once

#include <cstddef>

namespace engine {

class RectTransform;

class LayoutRebuilder {
 public:
  static void ForceRebuildLayoutImmediate(RectTransform* rect);
  // Queues the top-most layout root at or above `rect`.
  static void MarkLayoutForRebuild(RectTransform* rect);
  // Rebuilds everything queued; the UI system calls it once a frame.
  static void RebuildPending();
  static size_t pendingCount();
};

}  // namespace engine
