#include "client/ui/real_time_particle.h"

#include "engine/core/time.h"
#include "engine/render/particle_system.h"

void RealTimeParticle::Update() {
  const float dt = engine::Time::unscaledDeltaTime();
  // Scaled time already moves them while the game runs; only make up what scaling took.
  const float missing = dt - engine::Time::deltaTime();
  if (missing <= 0) return;
  for (auto* p : gameObject()->GetComponentsInChildren<engine::ParticleSystem>()) {
    if (p->isPlaying() && !p->useUnscaledTime) p->Simulate(missing, false, false);
  }
}
