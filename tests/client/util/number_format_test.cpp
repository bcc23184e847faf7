/*
 * Checks NumberFormat's output through tables of value, format and expected text, from fixed
 * decimals and significant digits to custom patterns and the Apply call that chooses between them.
 * Many expected texts follow from the binary value really stored, so the same digits written as a
 * float and as a double can be separate cases. A failing row prints its value and the loop goes on
 * to the next one.
 */
#include "client/util/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

struct FixedCase {
  double value;
  int decimals;
  const char* text;
};

// Only a value stored exactly on the half is a tie: 0.125 is, and becomes 0.13, while 0.995 is
// stored slightly below its half and becomes 0.99. Rounding may also carry into a new digit, as
// 999.996 does.
TEST(NumberFormatTest, FixedRoundsTheExactValueHalfAwayFromZero) {
  const FixedCase cases[] = {
      {0.5, 2, "0.50"},
      {0.0, 2, "0.00"},
      {1.005f, 2, "1.00"},  // 1.00499999523... as a float
      {1.005, 2, "1.00"},   // and 1.00499999999999989... as a double
      {0.125, 2, "0.13"},   // an exact half rounds away from zero
      {-0.125, 2, "-0.13"},
      {2.5, 0, "3"},
      {0.995, 2, "0.99"},  // 0.99499999999999999555...
      {9.995f, 2, "9.99"},  // 9.99499988...
      {999.996, 2, "1000.00"},
      {-0.001, 2, "0.00"},  // no "-0.00" on screen
      {0.3, 4, "0.3000"},
      {12345.6789, 4, "12345.6789"},
      {1e21, 2, "1000000000000000000000.00"},
      {0.0001, 2, "0.00"},
      {0.00005, 4, "0.0001"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberFormat::Fixed(c.value, c.decimals), c.text) << c.value;
}

// The exponent form starts where fifteen digits no longer hold the integer part: 999999999999999
// stays plain and 1e15 does not. For small values the border lies between 0.0001 and 0.00001.
TEST(NumberFormatTest, GeneralKeepsFifteenSignificantDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {0.1 + 0.2, "0.3"},  // 0.30000000000000004 at 17 digits
      {1.0 / 3, "0.333333333333333"},
      {123456789012345678.0, "1.23456789012346E+17"},
      {1e15, "1E+15"},
      {999999999999999.0, "999999999999999"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {0.000012345, "1.2345E-05"},
      {-2.5, "-2.5"},
      {0.0123f, "0.0122999995946884"},  // a float's own binary value shows at 15 digits
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberFormat::General(c.value), c.text) << c.value;
}

TEST(NumberFormatTest, ShortestReadsBackTheSameValue) {
  EXPECT_EQ(NumberFormat::Shortest(0.1 + 0.2), "0.30000000000000004");
  // The float must not be widened first: as a double it is 0.30000001192092896, which needs far
  // more digits to read back.
  EXPECT_EQ(NumberFormat::Shortest(0.3f), "0.3");
  EXPECT_EQ(NumberFormat::Shortest(1.5e-7), "1.5E-07");
  EXPECT_EQ(NumberFormat::Shortest(100.0f), "100");
}

// The width counts digits without the sign, so -5 at width 2 gives "-05", and a longer number is
// never cut.
TEST(NumberFormatTest, DecimalPadsWithZeros) {
  EXPECT_EQ(NumberFormat::Decimal(5, 2), "05");
  EXPECT_EQ(NumberFormat::Decimal(62, 2), "62");
  EXPECT_EQ(NumberFormat::Decimal(123, 2), "123");
  EXPECT_EQ(NumberFormat::Decimal(-5, 2), "-05");
  EXPECT_EQ(NumberFormat::Decimal(0, 0), "0");
  // The magnitude of this value does not fit in int64, so negating it before writing the digits
  // would overflow.
  EXPECT_EQ(NumberFormat::Decimal(std::numeric_limits<std::int64_t>::min(), 0), "-9223372036854775808");
}

TEST(NumberFormatTest, CustomPatterns) {
  const struct {
    std::int64_t value;
    const char* pattern;
    const char* text;
  } integers[] = {
      {0, "###,###", ""},  // the pattern writes no digit at all for zero
      {7, "###,###", "7"},
      {999, "###,###", "999"},
      {1000, "###,###", "1,000"},
      {1234567, "###,###", "1,234,567"},
      {-1234567, "###,###", "-1,234,567"},
      {1234567, "#,##0", "1,234,567"},
      {0, "#,##0", "0"},
      {5, "000", "005"},
      {123456, "##", "123456"},  // digits the pattern has no room for still show
      {1234567, "#,##0,", "1,235"},  // a comma before the end divides by a thousand
      {12, "#'元'", "12元"},
      {12, "\\##", "#12"},
  };
  for (const auto& c : integers) EXPECT_EQ(NumberFormat::Custom(c.value, c.pattern), c.text) << c.pattern << " " << c.value;

  // Unlike Fixed, Custom first rounds to fifteen significant digits, which turns 1.555 into a true
  // half. The percent sign multiplies by 100 before rounding, so 0.256 becomes 25.6 and then 26.
  const struct {
    double value;
    const char* pattern;
    const char* text;
  } reals[] = {
      {59.996, "#0.00", "60.00"},
      {0.5, "#0.00", "0.50"},
      {0.5, "#.##", ".5"},
      {1, "#.##", "1"},
      {1.5, "#0.0#", "1.5"},
      {1.555, "#0.0#", "1.56"},  // 1.55499999999999993783 rounds up at 15 digits first
      {0.0, "###,###", ""},
      {1234.5, "###,###", "1,235"},
      {0.256, "0%", "26%"},
      {-0.004, "#0.00", "0.00"},
  };
  for (const auto& c : reals) EXPECT_EQ(NumberFormat::Custom(c.value, c.pattern), c.text) << c.pattern << " " << c.value;
}

TEST(NumberFormatTest, ApplyPicksStandardOrCustom) {
  EXPECT_EQ(NumberFormat::Apply(3.14159, "F2"), "3.14");
  EXPECT_EQ(NumberFormat::Apply(3.14159, "f"), "3.14");
  EXPECT_EQ(NumberFormat::Apply(std::int64_t{7}, "D2"), "07");
  EXPECT_EQ(NumberFormat::Apply(std::int64_t{1234567}, "N0"), "1,234,567");
  EXPECT_EQ(NumberFormat::Apply(1234.5, "N1"), "1,234.5");
  EXPECT_EQ(NumberFormat::Apply(std::int64_t{1234567}, "###,###"), "1,234,567");
  EXPECT_EQ(NumberFormat::Apply(0.1, ""), "0.1");
  EXPECT_THROW(NumberFormat::Apply(1.5, "D2"), std::invalid_argument);  // D is for integers
  // An unknown single letter is refused, not copied to the output as literal text.
  EXPECT_THROW(NumberFormat::Apply(std::int64_t{1}, "Q"), std::invalid_argument);
}

}  // namespace
