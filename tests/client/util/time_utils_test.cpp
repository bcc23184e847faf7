/*
 * Checks TimeUtils' timestamps, date numbers and time texts at fixed moments. Tests that depend on
 * the present install a fake clock through At, and those that depend on local time choose a zone
 * through Zone. The TZ variable belongs to the whole process, so the fixture saves it before each
 * test and puts it back afterwards.
 */
#include "client/util/time_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using namespace std::chrono;

// Pins the wall clock and the time zone for one test.
class TimeUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because a later setenv may invalidate getenv's pointer. The flag tells
    // an unset TZ from an empty one, so that TearDown can unset it again.
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz, hadTz_ = true;
  }
  void TearDown() override {
    TimeUtils::SetClock({});
    if (hadTz_) ::setenv("TZ", savedTz_.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
  }
  // POSIX zone strings count westward, so "CST-8" is eight hours ahead of UTC. Without tzset the C
  // library may go on using the zone it read earlier.
  static void Zone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  static void At(double unixSeconds) {
    // The lambda keeps its own copy of the moment because it runs after At has returned.
    TimeUtils::SetClock([unixSeconds] {
      return system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(unixSeconds)));
    });
  }

 private:
  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(TimeUtilsTest, TimeStampRoundsHalvesToEven) {
  // Rounding halves up would give 1700000001 for 1700000000.5; the even neighbour is 1700000000.
  // For 1700000001.5 the even neighbour is the higher one, 1700000002.
  const struct {
    double now;
    std::int64_t stamp;
  } cases[] = {{1700000000.4, 1700000000}, {1700000000.6, 1700000001},
               {1700000000.5, 1700000000}, {1700000001.5, 1700000002}};
  for (const auto& c : cases) {
    At(c.now);
    EXPECT_EQ(TimeUtils::GetTimeStamp(), c.stamp) << std::fixed << c.now;
  }
}

TEST_F(TimeUtilsTest, TodayFollowsTheLocalZone) {
  // 2021-12-31 16:30 UTC is already 2022-01-01 in Shanghai.
  At(1640968200);
  Zone("UTC0");
  EXPECT_EQ(TimeUtils::GetTodayDateInt(), 20211231);
  EXPECT_EQ(TimeUtils::GetMonthInt(), 202112);
  EXPECT_EQ(TimeUtils::GetTodayOfMonth(), 31);
  // The clock stays as it was, so a date remembered from the first zone would fail here.
  Zone("CST-8");
  EXPECT_EQ(TimeUtils::GetTodayDateInt(), 20220101);
  EXPECT_EQ(TimeUtils::GetMonthInt(), 202201);
  EXPECT_EQ(TimeUtils::GetTodayOfMonth(), 1);
}

TEST_F(TimeUtilsTest, DateFromDateInt) {
  constexpr year_month_day kEpoch{year{1970}, month{1}, day{1}};
  EXPECT_EQ(TimeUtils::GetDateTimeFromDateInt(0), kEpoch);
  EXPECT_EQ(TimeUtils::GetDateTimeFromDateInt(19700101), kEpoch);
  EXPECT_EQ(TimeUtils::GetDateTimeFromDateInt(-5), kEpoch);
  EXPECT_EQ(TimeUtils::GetDateTimeFromDateInt(19700102), (year_month_day{year{1970}, month{1}, day{2}}));
  EXPECT_EQ(TimeUtils::GetDateTimeFromDateInt(20240229), (year_month_day{year{2024}, month{2}, day{29}}));
  // Day numbers that name no date fall back instead of throwing.
  EXPECT_EQ(TimeUtils::GetDateTimeFromDateInt(20230229), kEpoch);
  EXPECT_EQ(TimeUtils::GetDateTimeFromDateInt(20231301), kEpoch);
  EXPECT_EQ(TimeUtils::GetDateInt(year_month_day{year{2021}, month{12}, day{31}}), 20211231);
}

TEST_F(TimeUtilsTest, IntervalOfDateIntIsSymmetricWholeDays) {
  const struct {
    std::int32_t before, after, days;
  } cases[] = {
      {20211231, 20220101, 1}, {20220101, 20211231, 1}, {20240228, 20240301, 2},
      {20230228, 20230301, 1}, {20220101, 20220101, 0}, {0, 19700111, 10},
      {20220327, 20220328, 1},  // across a daylight-saving change in Europe
  };
  // In this zone 2022-03-27 lasts 23 hours, so dividing the seconds between the two local
  // midnights by 86400 would give 0 days, not 1.
  Zone("CET-1CEST,M3.5.0,M10.5.0/3");
  for (const auto& c : cases) EXPECT_EQ(TimeUtils::IntervalOfDateInt(c.before, c.after), c.days) << c.before << " " << c.after;
}

TEST_F(TimeUtilsTest, TimestampFormatUsesTheLocalTimeOfThatMoment) {
  Zone("CST-8");
  EXPECT_EQ(TimeUtils::GetTimestampFormat(1640968200, "yyyy-MM-dd HH:mm"), "2022-01-01 00:30");
  EXPECT_EQ(TimeUtils::GetTimestampFormat(1640968200, "MM-dd HH:mm:ss"), "01-01 00:30:00");
  // A single letter writes no leading zero, and h runs on a twelve-hour clock, so 00:30:05 reads
  // 12:30:5 AM.
  EXPECT_EQ(TimeUtils::GetTimestampFormat(1640968205, "yy/M/d h:m:s tt"), "22/1/1 12:30:5 AM");
  EXPECT_EQ(TimeUtils::GetTimestampFormat(0, "yyyy'年'MM'月'dd'日'"), "1970年01月01日");
  EXPECT_EQ(TimeUtils::GetTimestampFormat(0, "dddd, MMM d"), "Thursday, Jan 1");
  // In summer a zone with daylight saving reads one hour later than in winter.
  Zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(TimeUtils::GetTimestampFormat(1656676800, "HH:mm"), "14:00");  // 2022-07-01 12:00 UTC
  EXPECT_EQ(TimeUtils::GetTimestampFormat(1641038400, "HH:mm"), "13:00");  // 2022-01-01 12:00 UTC
}

// Minutes go on past 59 because there is no hour field: 3725 is 62 * 60 + 5, so "62:05". Negative
// seconds count as zero.
TEST_F(TimeUtilsTest, MinSecDoesNotWrapMinutes) {
  const struct {
    std::int64_t seconds;
    const char* text;
  } cases[] = {{0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {3600, "60:00"}, {3725, "62:05"}, {-3, "00:00"}};
  for (const auto& c : cases) EXPECT_EQ(TimeUtils::GetMinSec(c.seconds), c.text) << c.seconds;
}

}  // namespace
