/*
 * Draws numbers, points and rotations from one shared 64-bit Mersenne Twister. Every draw ends in
 * Range64 or the float Range, so a single Seed call fixes the whole sequence that follows.
 */
#include "engine/core/random.h"

#include <cmath>
#include <random>

namespace engine {

namespace {

std::mt19937_64& Source() {
  static std::mt19937_64 source{std::random_device{}()};
  return source;
}

}  // namespace

void Random::Seed(uint64_t seed) { Source().seed(seed); }

void Random::Reseed() {
  std::random_device device;
  // One 32-bit draw fills the high half of the seed and another the low half.
  Source().seed((static_cast<uint64_t>(device()) << 32) ^ device());
}

int Random::Range(int min, int max) { return static_cast<int>(Range64(min, max)); }

int64_t Random::Range64(int64_t min, int64_t max) {
  if (max <= min) return min;
  // This distribution includes both ends, hence max - 1: Range64(1, 4) yields 1, 2 or 3. The check
  // above keeps the subtraction from underflowing.
  std::uniform_int_distribution<int64_t> dist(min, max - 1);
  return dist(Source());
}

float Random::Range(float min, float max) {
  if (max < min) std::swap(min, max);
  if (max == min) return min;
  // The closed range is what callers expect; nextafter lets max itself come up.
  std::uniform_real_distribution<float> dist(min, std::nextafter(max, INFINITY));
  float v = dist(Source());
  // The widened upper bound, or rounding, can give a value just above max.
  return v > max ? max : v;
}

float Random::value() { return Range(0.0f, 1.0f); }

glm::vec2 Random::insideUnitCircle() {
  // Points are drawn in the square and redrawn outside the circle, which keeps the density even;
  // about 79% are accepted.
  for (;;) {
    glm::vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (p.x * p.x + p.y * p.y <= 1.0f) return p;
  }
}

glm::vec3 Random::insideUnitSphere() {
  for (;;) {
    glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
  }
}

glm::vec3 Random::onUnitSphere() {
  for (;;) {
    glm::vec3 p = insideUnitSphere();
    float len2 = p.x * p.x + p.y * p.y + p.z * p.z;
    // Redraws points too near the centre, where the division would blow up.
    if (len2 > 1e-6f) return p / std::sqrt(len2);
  }
}

glm::quat Random::rotation() {
  // Shoemake's uniform quaternion.
  float u1 = value(), u2 = Range(0.0f, 6.2831853f), u3 = Range(0.0f, 6.2831853f);
  float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  // glm takes w first. The squares add up to (1 - u1) + u1 = 1, so the result needs no
  // normalizing.
  return glm::quat(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3));
}

}  // namespace engine
