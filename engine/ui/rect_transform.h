// RectTransform: the rectangle layout of a UI object, kept on top of its Transform.
//
// The rectangle is placed by anchors (fractions of the parent rectangle), a pivot (the point
// of the rectangle that the position names) and an anchored position and size delta. The
// Transform's local position is kept equal to the anchored position seen from the parent's
// pivot, so tweens and code that move the Transform directly and code that sets the anchored
// position agree; a parent that changes size moves and stretches its children as their
// anchors say, keeping their anchored positions.
//
// Canvases place their root rectangle in screen pixels, so world space under a canvas is the
// screen, origin lower-left.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/rect.h"

#include <glm/glm.hpp>

#include <array>

namespace engine {

enum class RectAxis { Horizontal = 0, Vertical = 1 };

class RectTransform : public Behaviour<RectTransform> {
 public:
  RectTransform() = default;

  glm::vec2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(glm::vec2 v);
  glm::vec2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(glm::vec2 v);
  void SetAnchors(glm::vec2 min, glm::vec2 max);
  glm::vec2 pivot() const { return pivot_; }
  void SetPivot(glm::vec2 v);

  glm::vec2 anchoredPosition() const;
  void SetAnchoredPosition(glm::vec2 v);
  glm::vec3 anchoredPosition3D() const;
  void SetAnchoredPosition3D(glm::vec3 v);
  glm::vec2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(glm::vec2 v);

  // Lower-left and upper-right corners relative to their anchors.
  glm::vec2 offsetMin() const;
  void SetOffsetMin(glm::vec2 v);
  glm::vec2 offsetMax() const;
  void SetOffsetMax(glm::vec2 v);

  // The rectangle in this object's local space (the pivot at the origin).
  Rect rect() const;
  glm::vec2 size() const { return rect().size(); }
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);

  // Corners in world space: lower-left, upper-left, upper-right, lower-right.
  std::array<glm::vec3, 4> GetWorldCorners() const;
  // Axis-aligned bounds of the world corners (screen pixels under a canvas).
  Rect worldRect() const;

  RectTransform* parentRect() const;

  // Writes the layout into the Transform and lays out the children again; the setters do
  // this themselves, it is public for code that resized a root from outside.
  void Apply();

  void Awake() override;
  void OnCloned(const CloneMap& map) override;
  void OnInstantiated(bool positioned) override;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  glm::vec2 AnchorReference() const;
  glm::vec2 ParentSize() const;
  // Takes in a move made through the Transform (or a new parent) since we last wrote.
  void Adopt() const;
  void ApplyChildren();

  glm::vec2 anchorMin_{0.5f};
  glm::vec2 anchorMax_{0.5f};
  glm::vec2 pivot_{0.5f};
  glm::vec2 sizeDelta_{100.0f};
  mutable glm::vec2 anchoredPosition_{0.0f};
  mutable glm::vec3 written_{0.0f};
  mutable int64_t writtenParent_ = -1;  // instance id of the parent when we last wrote
  mutable bool adopted_ = false;
  mutable const Transform* parentTransform_ = nullptr;  // whose rect parentRect_ caches
  mutable Ref<RectTransform> parentRect_;
};

}  // namespace engine
