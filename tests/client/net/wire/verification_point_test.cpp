/*
 * Checks how a seed is turned into a point inside a rectangle. Two steps of a linear congruential
 * generator give r1 and r2; their remainders by width and height are the offsets added to the
 * lower bounds. The cases cover ordinary, negative and overflowing seeds as well as constants that
 * allow no calculation.
 */
#include "client/net/wire/verification_point.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Horizontal bounds 100 to 600 and vertical bounds 100 to 400 give a width of 500 and a height of
// 300. Multiplier, increment and modulus follow.
const wire::VerificationArgs kArgs{100, 600, 100, 400, 48271, 12345, 2147483647};

TEST(VerificationPointTest, DerivesRangesAndPointFromTheSeed) {
  // The expected values are written out as formulas. The LL suffix is needed, since 48271 * 60616
  // already exceeds 32 bits.
  const struct {
    int64_t seed;
    int64_t rangeX;
    int64_t rangeY;
  } cases[] = {
      // r1 = (12345 + seed * 48271) mod 2147483647; r2 = (12345 + 48271 * r1) mod 2147483647.
      {1, (12345 + 48271) % 500, ((12345 + 48271LL * (12345 + 48271)) % 2147483647) % 300},
      {0, 12345 % 500, ((12345 + 48271LL * 12345) % 2147483647) % 300},
      // A negative seed gives negative remainders: the sign follows the dividend.
      {-1, (12345 - 48271) % 500, ((12345 + 48271LL * (12345 - 48271)) % 2147483647) % 300},
  };
  for (const auto& c : cases) {
    const wire::VerificationPoint point(kArgs, c.seed);
    EXPECT_EQ(point.RangeX(), c.rangeX) << c.seed;
    EXPECT_EQ(point.RangeY(), c.rangeY) << c.seed;
    EXPECT_EQ(point.X(), 100 + c.rangeX) << c.seed;
    EXPECT_EQ(point.Y(), 100 + c.rangeY) << c.seed;
    EXPECT_EQ(point.Width(), 500);
    EXPECT_EQ(point.Height(), 300);
  }
  // For seed -1, r1 is 12345 - 48271 = -35926 and the offset -426, so X is -326 and lies left of
  // the lower bound. The sign is kept on purpose of the formula, not folded into the range.
  EXPECT_LT(wire::VerificationPoint(kArgs, -1).RangeX(), 0);
}

TEST(VerificationPointTest, HugeSeedsWrapTheSameWayEverywhere) {
  const int64_t seed = std::numeric_limits<int64_t>::max() / 3;
  // The product doesn't fit 64 signed bits, and signed overflow is undefined in C++. Multiplying
  // unsigned wraps modulo 2^64, and the conversion back gives the signed value the remainder is
  // taken from.
  const int64_t product = static_cast<int64_t>(static_cast<uint64_t>(seed) * 48271u);
  const int64_t r1 = static_cast<int64_t>(static_cast<uint64_t>(product) + 12345u) % 2147483647;
  const wire::VerificationPoint point(kArgs, seed);
  EXPECT_EQ(point.RangeX(), r1 % 500);
}

// A modulus of 0 or a range without width would mean a remainder by zero. The offsets become 0
// instead, so the point falls on the lower bound: X is 10 for the range 10 to 10.
TEST(VerificationPointTest, BrokenConstantsGiveZeroInsteadOfCrashing) {
  const wire::VerificationPoint noModulus({0, 10, 0, 10, 3, 1, 0}, 5);
  EXPECT_EQ(noModulus.RangeX(), 0);
  EXPECT_EQ(noModulus.RangeY(), 0);
  const wire::VerificationPoint emptyRange({10, 10, 5, 5, 3, 1, 97}, 5);
  EXPECT_EQ(emptyRange.RangeX(), 0);
  EXPECT_EQ(emptyRange.X(), 10);
}

}  // namespace

namespace {

// The example on the protocol page, with the development constants.
TEST(VerificationPointTest, DevelopmentConstantsGiveThePageExample) {
  // r1 = 12345 + 48271 = 60616, which leaves 116 by 500; r2 = 778523634, which leaves 234 by 300.
  // Adding the lower bound of 100 gives 216 and 334.
  const wire::VerificationPoint point(kArgs, 1);
  EXPECT_EQ(point.RangeX(), 116);
  EXPECT_EQ(point.X(), 216);
  EXPECT_EQ(point.RangeY(), 234);
  EXPECT_EQ(point.Y(), 334);
}

}  // namespace
