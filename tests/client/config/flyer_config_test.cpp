#include "client/config/flyer_config.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::int32_t Bit(int k) { return 1 << k; }

// A swipe of length 1 at `degrees`, counter-clockwise from +x, starting away from the origin
// and at a different depth than it ends (depth must not matter).
bool Accepts(std::int32_t direction, float degrees) {
  const float rad = degrees * 3.14159265f / 180.0f;
  const glm::vec3 start(0.3f, -0.2f, 1.0f);
  const glm::vec3 end = start + glm::vec3(std::cos(rad), std::sin(rad), 5.0f);
  return FlyerConfig::IsDirectionRight(direction, start, end);
}

TEST(FlyerConfigTest, AnyAndNoDirection) {
  const glm::vec3 p(1, 2, 3);
  EXPECT_TRUE(FlyerConfig::IsDirectionRight(-1, p, p));  // even without movement
  EXPECT_FALSE(FlyerConfig::IsDirectionRight(0, p, p + glm::vec3(1, 0, 0)));
  // No movement in x and y is refused by every bit set, whatever the depth does.
  EXPECT_FALSE(FlyerConfig::IsDirectionRight(0xFF, p, p + glm::vec3(0, 0, 4)));
}

TEST(FlyerConfigTest, AngleWindowsPerBit) {
  const struct {
    float degrees;
    std::int32_t direction;
    bool accepted;
  } cases[] = {
      {0, Bit(0), true},
      {340, Bit(0), true},       // above 325 falls to bit 0 through the wrap
      {340, Bit(7), false},
      {300, Bit(7), true},
      {300, Bit(6), true},       // 270 ± 35 covers it too
      {300, Bit(0), false},
      {326, Bit(0), true},
      {326, Bit(7), false},
      {324, Bit(7), true},
      {280, Bit(7), true},
      {279, Bit(7), false},
      {35, Bit(0), true},        // the windows of neighbouring bits overlap by 25 degrees
      {35, Bit(1), true},
      {36, Bit(0), false},
      {90, Bit(2), true},        // dx = 0 branch
      {270, Bit(6), true},
      {90, Bit(6), false},
      {180, Bit(4), true},       // dy = 0 branch
      {180, Bit(0) | Bit(2), false},
      {135, Bit(3), true},
      {225, Bit(5), true},
      {225, Bit(4) | Bit(6), false},  // halfway between two bits apart lies in neither window
      {200, Bit(1) | Bit(2) | Bit(3) | Bit(7), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Accepts(c.direction, c.degrees), c.accepted) << c.degrees << " degrees, bits " << c.direction;
}

TEST(FlyerConfigTest, EveryDirectionIsCoveredByAllEightBits) {
  for (int d = 0; d < 360; ++d) EXPECT_TRUE(Accepts(0xFF, static_cast<float>(d))) << d;
}

TEST(FlyerConfigTest, MemberUsesItsOwnDirection) {
  FlyerConfig config;
  config.direction = Bit(0) | Bit(4);  // horizontal swipes only
  EXPECT_TRUE(config.IsDirectionRight({0, 0, 0}, {-1, 0.1f, 0}));
  EXPECT_FALSE(config.IsDirectionRight({0, 0, 0}, {0, -1, 0}));
}

TEST(FlyerConfigTest, SwipeAngle) {
  EXPECT_FLOAT_EQ(FlyerConfig::SwipeAngle(1, 0), 0);
  EXPECT_FLOAT_EQ(FlyerConfig::SwipeAngle(0, 2), 90);
  EXPECT_FLOAT_EQ(FlyerConfig::SwipeAngle(-1, 0), 180);
  EXPECT_FLOAT_EQ(FlyerConfig::SwipeAngle(0, -2), 270);
  EXPECT_NEAR(FlyerConfig::SwipeAngle(1, 1), 45, 1e-4);
  EXPECT_NEAR(FlyerConfig::SwipeAngle(1, -1), 315, 1e-4);
  EXPECT_LT(FlyerConfig::SwipeAngle(0, 0), 0);
}

}  // namespace
