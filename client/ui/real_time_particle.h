// RealTimeParticle: drives the particle systems below it with real frame time, so effects
// shown over a paused game (time scale 0 under a panel) still play out.
#pragma once

#include "engine/core/component.h"

class RealTimeParticle : public engine::Behaviour<RealTimeParticle> {
 public:
  void Update() override;
};
