// The program's one global pseudo-random source. It is seeded from entropy at start-up, so
// every run draws a different sequence; tests and bots call Seed to replay one.
// Main thread only, like the rest of game logic.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class Random {
 public:
  static void Seed(uint64_t seed);
  // Re-seeds from entropy.
  static void Reseed();

  // Uniform integer with min <= value < max; min when the range is empty.
  static int Range(int min, int max);
  static int64_t Range64(int64_t min, int64_t max);
  // Uniform float with min <= value <= max (either order).
  static float Range(float min, float max);
  // Uniform in [0, 1].
  static float value();

  static glm::vec2 insideUnitCircle();
  static glm::vec3 insideUnitSphere();
  static glm::vec3 onUnitSphere();
  static glm::quat rotation();
};

}  // namespace engine
