// Canvas and its helpers: the root of a drawn UI tree, its scaler, group fades and clipping.
//
// A root canvas (one with no canvas above it) covers the screen: its rectangle is the screen
// size divided by the scale factor, and world space under it is screen pixels. Canvases draw
// by ascending sorting order; a nested canvas draws with its parent unless it overrides the
// sorting, in which case it sorts on its own order like a root canvas.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/rect.h"

#include <glm/glm.hpp>

namespace engine {

class Canvas : public Behaviour<Canvas> {
 public:
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }
  bool overrideSorting() const { return overrideSorting_; }
  void SetOverrideSorting(bool on) { overrideSorting_ = on; }
  // The camera that looks at this canvas (a UI camera); screen-space canvases map screen
  // points to their rectangles without it, so it is kept only for callers that pass it on.
  Component* worldCamera() const { return worldCamera_.Get(); }
  void SetWorldCamera(Component* camera) { worldCamera_ = Ref<Component>(camera); }

  float scaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float f);

  bool isRootCanvas() const;
  // The order this canvas draws at: its own when root or overriding, else its parent's.
  int renderOrder() const;
  Canvas* rootCanvas() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnCloned(const CloneMap& map) override;
  uint32_t UpdatePhases() const override { return 0; }

  // Sizes a root canvas to the screen; the UI system calls it every frame.
  void FitToScreen(int width, int height);

 private:
  int sortingOrder_ = 0;
  bool overrideSorting_ = false;
  float scaleFactor_ = 1;
  Ref<Component> worldCamera_;
  glm::ivec2 fitted_{-1, -1};
  float fittedScale_ = -1;
};

// Scales a root canvas so a design of `referenceResolution` fits the screen, blending
// between matching the width (0) and the height (1).
class CanvasScaler : public Behaviour<CanvasScaler> {
 public:
  glm::vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;

  float ScaleFor(int width, int height) const;
  uint32_t UpdatePhases() const override { return 0; }
};

// Fades and blocks a whole subtree: alpha multiplies into every graphic below it;
// blocksRaycasts false makes the subtree transparent to the pointer; interactable false
// turns its buttons off.
class CanvasGroup : public Behaviour<CanvasGroup> {
 public:
  float alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = a; }
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
  void OnEnable() override;
  void OnDisable() override;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  float alpha_ = 1;
};

// Clips its subtree (drawing and pointer hits) to its rectangle; scroll views use it on
// their viewport.
class RectMask2D : public Behaviour<RectMask2D> {
 public:
  void OnEnable() override;
  void OnDisable() override;
  uint32_t UpdatePhases() const override { return 0; }
};

}  // namespace engine
