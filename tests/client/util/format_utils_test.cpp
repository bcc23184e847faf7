/*
 * Compares the exact strings FormatUtils returns for whole amounts with thousand groups, for
 * floats at two and four decimals, and for a formatted amount placed in a Chinese text.
 */
#include "client/util/format_utils.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(FormatUtilsTest, ThousandGroupsOnlyFromOneThousand) {
  const struct {
    // Negative values stay ungrouped however large: -123456 is expected without a comma.
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1, "-1"}, {-123456, "-123456"},
      {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatUtils::FormatThousand(c.value), c.text) << c.value;
  EXPECT_EQ(FormatUtils::FormatThousand(std::int32_t{3000}), "3,000");
}

TEST(FormatUtilsTest, MoneyDecimals) {
  EXPECT_EQ(FormatUtils::FormatF2(0.5f), "0.50");
  EXPECT_EQ(FormatUtils::FormatF2(1.005f), "1.00");
  // The float divisor matters: 3000 / 10000 in integers would be 0.
  EXPECT_EQ(FormatUtils::FormatF2(3000 / 10000.0f), "0.30");
  EXPECT_EQ(FormatUtils::FormatF2(12.345f), "12.35");  // 12.3450002670288...
  EXPECT_EQ(FormatUtils::FormatF4(0.12345f), "0.1235");  // 0.123450003564357...
  EXPECT_EQ(FormatUtils::FormatF4(3.0f), "3.0000");
  EXPECT_EQ(FormatUtils::Format("{0}元", FormatUtils::FormatF2(0.3f)), "0.30元");
}

}  // namespace
