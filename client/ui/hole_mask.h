// HoleMask: a graphic that blocks the pointer everywhere except inside its own rectangle,
// the hole through which a guide lets the player tap one thing. Switched off, it blocks
// everywhere.
#pragma once

#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

class HoleMask : public engine::Behaviour<HoleMask, engine::Image>, public engine::ICanvasRaycastFilter {
 public:
  bool IsRaycastLocationValid(glm::vec2 screenPoint) const override;
  bool Raycast(glm::vec2 screenPoint) const override;
};
