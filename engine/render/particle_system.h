// ParticleSystem: the stand-in for a particle effect. It keeps the timing a designer sets
// (duration, looping, lifetime, a burst at the start and a steady emission rate) and
// answers how many particles are alive at its current time, so effects are real objects
// that restart, play and can be simulated forward by any amount. It draws nothing yet.
//
// Time advances in Update on scaled time, or unscaled when useUnscaledTime is set; Simulate
// advances it by hand (RealTimeParticle does that with real frame time).
#pragma once

#include "engine/core/component.h"

namespace engine {

class ParticleSystem : public Behaviour<ParticleSystem> {
 public:
  float duration = 1;
  bool looping = false;
  bool playOnAwake = true;
  float startLifetime = 1;
  int burstCount = 10;
  float emissionRate = 0;  // particles per second while emitting
  bool useUnscaledTime = false;

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true);
  void Pause(bool withChildren = true);
  // Back to time 0 with no particles.
  void Clear(bool withChildren = true);
  // Rewinds to 0 (with the children) and plays them all.
  void Restart();
  // Advances by t seconds; with restart it first rewinds to 0. Leaves it paused unless it
  // was playing, as simulating a stopped system does.
  void Simulate(float t, bool withChildren = true, bool restart = false);

  bool isPlaying() const { return playing_; }
  bool isStopped() const { return !playing_ && !paused_; }
  bool isEmitting() const;
  float time() const { return time_; }
  // Particles alive at the current time.
  int particleCount() const;
  // Plays emitted so far since the last rewind.
  int emittedCount() const;

  void Awake() override;
  void Update() override;

 private:
  template <class F>
  void ForEach(bool withChildren, F&& f);
  void Advance(float dt);
  int EmittedUntil(float t) const;

  float time_ = 0;
  float emitTime_ = 0;  // time spent emitting (stops growing once a non-looping run ends)
  bool playing_ = false;
  bool paused_ = false;
  bool stoppedEmitting_ = false;
  float stopTime_ = 0;
};

}  // namespace engine
