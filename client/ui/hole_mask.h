// HoleMask: a graphic that blocks the pointer everywhere except inside its own rectangle,
// the hole through which a guide lets the player tap one thing. Switched off, it blocks
// everywhere. It draws its colour over the whole canvas but for the hole, so the guide
// dims everything except what it points at.
#pragma once

#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

class HoleMask : public engine::Behaviour<HoleMask, engine::Image>, public engine::ICanvasRaycastFilter {
 public:
  bool IsRaycastLocationValid(glm::vec2 screenPoint) const override;
  bool Raycast(glm::vec2 screenPoint) const override;
  bool HoleRect(engine::Rect& out) const override;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};
