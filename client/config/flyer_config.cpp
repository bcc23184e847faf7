#include "client/config/flyer_config.h"

#include <cmath>

namespace {

// The angle is taken in single precision with this value of pi, so directions right on a
// boundary fall on the same side as they do for the designers' reference build.
constexpr float kPi = 3.1415927f;

}  // namespace

float FlyerConfig::SwipeAngle(float dx, float dy) {
  if (dx == 0) {
    if (dy == 0) return -1;
    return dy > 0 ? 90.0f : 270.0f;
  }
  if (dy == 0) return dx > 0 ? 0.0f : 180.0f;
  const float length = std::sqrt(dx * dx + dy * dy);
  const float cosine = dx / length;
  const float theta = static_cast<float>(std::acos(static_cast<double>(cosine))) * 180.0f / kPi;
  return dy > 0 ? theta : 360.0f - theta;
}

bool FlyerConfig::IsDirectionRight(std::int32_t direction, const glm::vec3& start, const glm::vec3& end) {
  if (direction == kAnyDirection) return true;
  if (direction == kNoDirection) return false;
  const float c = SwipeAngle(end.x - start.x, end.y - start.y);
  if (c < 0) return false;
  // Shifting by 35 turns "within 35 degrees of 45k" into the window [45k, 45k + 70]; the wrap
  // hands angles above 325 to bit 0, so bit 7 covers only 280 to 325.
  float e = c + 35.0f;
  if (e > 360.0f) e -= 360.0f;
  for (int k = 7; k >= 0; --k) {
    const float low = 45.0f * static_cast<float>(k);
    if (e >= low && e <= low + 70.0f && (direction & (1 << k)) != 0) return true;
  }
  return false;
}

bool FlyerConfig::IsDirectionRight(const glm::vec3& start, const glm::vec3& end) const {
  return IsDirectionRight(direction, start, end);
}
