// ParticleSystem: the stand-in for a particle effect. It keeps the timing a designer sets
// (duration, looping, lifetime, a burst at the start and a steady emission rate) and
// answers how many particles are alive at its current time, so effects are real objects
// that restart, play and can be simulated forward by any amount. Each particle flies from
// the system's position in a direction of its own (a hash of its birth, so a simulated run
// looks the same every time) and draws as a spark (a rhombus facing the camera) that
// shrinks and fades with age.
//
// Time advances in Update on scaled time, or unscaled when useUnscaledTime is set; Simulate
// advances it by hand (RealTimeParticle does that with real frame time).
#pragma once

#include "engine/core/component.h"
#include "engine/mesh/mesh.h"

#include <glm/glm.hpp>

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
  float startSpeed = 0.35f;  // units per second
  float startSize = 0.025f;  // spark size, units
  glm::vec4 startColor{1.0f, 0.82f, 0.25f, 1.0f};
  float gravityModifier = 0;  // multiples of 9.81 downwards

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

  // The alive particles as camera-facing quads seen from `eye`, in world space.
  void BuildQuads(const glm::vec3& eye, Mesh& out) const;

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
