#include "engine/render/particle_system.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
  if (!withChildren) {
    f(*this);
    return;
  }
  for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*p);
}

void ParticleSystem::Awake() {
  if (playOnAwake) {
    playing_ = true;
    paused_ = false;
  }
}

void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    if (!p.playing_ && !p.paused_) {
      // A stopped system starts a fresh run.
      p.time_ = p.emitTime_ = 0;
      p.stoppedEmitting_ = false;
    }
    p.playing_ = true;
    p.paused_ = false;
  });
}

void ParticleSystem::Stop(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    p.playing_ = false;
    p.paused_ = false;
    p.stoppedEmitting_ = true;
    p.stopTime_ = p.time_;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    if (p.playing_) {
      p.playing_ = false;
      p.paused_ = true;
    }
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    p.time_ = p.emitTime_ = 0;
    p.stoppedEmitting_ = false;
  });
}

void ParticleSystem::Restart() {
  Simulate(0, true, true);
  Play(true);
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
  ForEach(withChildren, [t, restart](ParticleSystem& p) {
    if (restart) {
      p.time_ = p.emitTime_ = 0;
      p.stoppedEmitting_ = false;
    }
    const bool wasPlaying = p.playing_;
    p.Advance(std::max(0.0f, t));
    if (!wasPlaying) {
      p.playing_ = false;
      p.paused_ = true;
    }
  });
}

void ParticleSystem::Advance(float dt) {
  time_ += dt;
  if (!stoppedEmitting_) {
    emitTime_ = looping ? time_ : std::min(time_, duration);
  }
  // A finished non-looping run with no particles left stops by itself.
  if (!looping && time_ >= duration + startLifetime) playing_ = false;
}

bool ParticleSystem::isEmitting() const {
  return playing_ && !stoppedEmitting_ && (looping || time_ < duration);
}

int ParticleSystem::EmittedUntil(float t) const {
  if (t < 0) return 0;
  const float cycle = std::max(duration, 1e-4f);
  const int cycles = looping ? static_cast<int>(std::floor(t / cycle)) + 1 : 1;
  return burstCount * cycles + static_cast<int>(std::floor(emissionRate * t));
}

int ParticleSystem::emittedCount() const { return EmittedUntil(emitTime_); }

int ParticleSystem::particleCount() const {
  // Alive: emitted within the last lifetime; a cycle's burst is born at the cycle's start.
  const int all = EmittedUntil(emitTime_);
  const float before = time_ - startLifetime;
  const int dead = before < 0 ? 0 : EmittedUntil(std::min(before, emitTime_));
  return std::max(0, all - dead);
}

void ParticleSystem::Update() {
  if (!playing_) return;
  Advance(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

}  // namespace engine
