/*
 * Models an effect as two clocks and stores no particles: how many are alive, and where each one
 * is, gets recomputed from time_ and emitTime_ on demand. Update and Simulate move the clocks
 * through Advance, while Play, Pause and Stop only change the flags that decide whether Update
 * does so. time_ ages particles and emitTime_ limits which were ever born, so the two part once
 * emission ends. EmittedUntil and BuildQuads must agree on birth times, or the count and the
 * picture would differ.
 */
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
    // A paused system skips the rewind above and resumes where it was.
    p.playing_ = true;
    p.paused_ = false;
  });
}

void ParticleSystem::Stop(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    p.playing_ = false;
    p.paused_ = false;
    // Holds emitTime_ where it is. Update no longer moves time_ either, but a later Simulate does,
    // ageing what is left without adding births.
    p.stoppedEmitting_ = true;
    p.stopTime_ = p.time_;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    // Only a playing system can become paused; a stopped one stays stopped, so its next Play
    // starts a fresh run instead of resuming.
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
    // Read before Advance, which clears playing_ when a run ends: a playing system that finishes
    // here is then left stopped, not paused.
    const bool wasPlaying = p.playing_;
    p.Advance(std::max(0.0f, t));
    if (!wasPlaying) {
      p.playing_ = false;
      p.paused_ = true;
    }
  });
}

// Past its duration a non-looping run holds emitTime_ while time_ goes on, so the last particles
// can age out. With duration 1 and startLifetime 1, emission ends at time 1 and the system stops
// at time 2.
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

// Births from time 0 to t: one burst at the start of each cycle begun, plus the steady stream.
// Looping with duration 1, burstCount 10 and emissionRate 4, t = 2.5 gives 3 bursts and 10
// singles, 40 in all.
int ParticleSystem::EmittedUntil(float t) const {
  if (t < 0) return 0;
  // Keeps a zero duration from dividing by zero.
  const float cycle = std::max(duration, 1e-4f);
  const int cycles = looping ? static_cast<int>(std::floor(t / cycle)) + 1 : 1;
  return burstCount * cycles + static_cast<int>(std::floor(emissionRate * t));
}

int ParticleSystem::emittedCount() const { return EmittedUntil(emitTime_); }

int ParticleSystem::particleCount() const {
  // Alive: emitted within the last lifetime; a cycle's burst is born at the cycle's start.
  const int all = EmittedUntil(emitTime_);
  const float before = time_ - startLifetime;
  // Whatever was born a lifetime ago or earlier is dead. The cap at emitTime_ stops births that
  // never happened from being counted as deaths after emission ends. With the numbers above,
  // startLifetime 1 and time 1.5: 26 born, 12 dead, 14 alive.
  const int dead = before < 0 ? 0 : EmittedUntil(std::min(before, emitTime_));
  return std::max(0, all - dead);
}

namespace {

// A unit direction from a particle's birth: golden-angle spiral points, shuffled by the
// index hash so neighbours in time fly apart.
glm::vec3 Direction(uint32_t seed) {
  seed ^= seed >> 16;
  seed *= 0x7FEB352Du;
  seed ^= seed >> 15;
  seed *= 0x846CA68Bu;
  seed ^= seed >> 16;
  // The low half of the hash picks a height z in [-1, 1], the high half an angle around the z
  // axis. Equal steps in z cover equal areas of a sphere, so directions do not crowd at the poles.
  // Seed 0 hashes to 0 and gives (0, 0, 1).
  const float u = static_cast<float>(seed & 0xFFFF) / 65535.0f;
  const float v = static_cast<float>(seed >> 16) / 65535.0f;
  const float z = 1.0f - 2.0f * u;
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  const float a = 6.2831853f * v;
  return {r * std::cos(a), r * std::sin(a), z};
}

}  // namespace

void ParticleSystem::BuildQuads(const glm::vec3& eye, Mesh& out) const {
  out.Clear();
  if (particleCount() <= 0 || transform() == nullptr) return;
  const glm::vec3 origin = transform()->position();
  glm::vec3 toEye = eye - origin;
  // An eye at the origin has no direction to normalise, so a fixed one is used.
  toEye = glm::length(toEye) > 1e-6f ? glm::normalize(toEye) : glm::vec3(0, 0, -1);
  glm::vec3 right = glm::cross(glm::vec3(0, 1, 0), toEye);
  // With the eye straight above or below, the cross product vanishes; the x axis replaces it.
  right = glm::length(right) > 1e-6f ? glm::normalize(right) : glm::vec3(1, 0, 0);
  const glm::vec3 up = glm::cross(toEye, right);
  std::vector<glm::vec3> vertices;
  std::vector<glm::vec4> colours;
  std::vector<uint32_t> triangles;
  auto add = [&](float born, uint32_t id) {
    if (born > emitTime_) return;
    const float age = time_ - born;
    if (age < 0 || age >= startLifetime) return;
    const float life = age / std::max(startLifetime, 1e-4f);
    glm::vec3 p = origin + Direction(id) * (startSpeed * age);
    p.y -= 0.5f * 9.81f * gravityModifier * age * age;
    // A spark shrinks to half its size over its life, while its alpha falls all the way to zero.
    const float half = startSize * 0.5f * (1.0f - 0.5f * life);
    glm::vec4 c = startColor;
    c.a *= 1.0f - life;
    const auto k = static_cast<uint32_t>(vertices.size());
    for (const glm::vec2 corner : {glm::vec2(0, -1), glm::vec2(-0.6f, 0), glm::vec2(0, 1), glm::vec2(0.6f, 0)}) {
      vertices.push_back(p + right * (corner.x * half) + up * (corner.y * half));
      colours.push_back(c);
    }
    triangles.insert(triangles.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
  };
  const float cycle = std::max(duration, 1e-4f);
  const int cycles = looping ? static_cast<int>(std::floor(emitTime_ / cycle)) + 1 : 1;
  for (int c = 0; c < cycles; ++c) {
    // The factor keeps the ids of different cycles apart while burstCount is at most 7919, so
    // successive bursts fly differently.
    for (int i = 0; i < burstCount; ++i) add(c * cycle, static_cast<uint32_t>(c * 7919 + i));
  }
  if (emissionRate > 0) {
    const int emitted = static_cast<int>(std::floor(emissionRate * emitTime_));
    // Skips singles that are already dead. At rate 10, startLifetime 1 and time 1.55 it starts at
    // k = 5, born at 0.6; k = 4, born at 0.5, is past its lifetime.
    const int firstAlive = std::max(0, static_cast<int>(std::floor(emissionRate * (time_ - startLifetime))));
    for (int k = firstAlive; k < emitted; ++k) add(static_cast<float>(k + 1) / emissionRate, 0x9E3779B9u + k);
  }
  out.SetVertices(std::move(vertices));
  out.SetColors(std::move(colours));
  out.SetTriangles(std::move(triangles), 0);
}

void ParticleSystem::Update() {
  if (!playing_) return;
  Advance(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

}  // namespace engine
