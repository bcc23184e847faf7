// Slicing config of a flyer model: which item it is, which swipe directions cut it and how
// many accepted swipes it takes.
#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "client/config/reward_config.h"

class FlyerConfig : public RewardConfig {
 public:
  // Item identifier (a CollectionType code, or 1001/1002 for the red packets).
  std::int32_t id = 0;
  // -1 any direction, 0 none, else a bit set: bit k accepts swipes within 35 degrees of 45·k
  // degrees counter-clockwise from +x (0 right, 2 up, 4 left, 6 down).
  std::int32_t direction = -1;
  std::int32_t slashCount = 1;

  static constexpr std::int32_t kAnyDirection = -1;
  static constexpr std::int32_t kNoDirection = 0;

  // Whether a swipe from `start` to `end` runs in an accepted direction; depth is ignored.
  bool IsDirectionRight(const glm::vec3& start, const glm::vec3& end) const;
  // The same test on a direction bit set.
  static bool IsDirectionRight(std::int32_t direction, const glm::vec3& start, const glm::vec3& end);
  // The swipe angle in degrees [0, 360), counter-clockwise from +x; negative for no movement.
  static float SwipeAngle(float dx, float dy);
};
