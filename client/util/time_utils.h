// Unix time, local calendar dates as integers (yyyyMMdd, yyyyMM) and clock texts.
//
// Dates are the device's local calendar (the TZ setting); timestamps are Unix seconds. The
// wall clock can be replaced (SetClock) so that tests and bots can cross midnight on purpose;
// the server-corrected time lives in the player model, not here.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TimeUtils {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  // Replaces the wall clock; an empty function restores the system clock. Main thread only.
  static void SetClock(WallClock clock);
  static std::chrono::system_clock::time_point Now();

  // Unix seconds of now, rounded to the nearest second (halves to even).
  static std::int64_t GetTimeStamp();
  static std::int32_t GetTodayDateInt();
  static std::int32_t GetMonthInt();
  static std::int32_t GetTodayOfMonth();

  // The date of a yyyyMMdd integer. Values below 19700102, and values that name no real date
  // (month 13, February 30), give 1970-01-01.
  static std::chrono::year_month_day GetDateTimeFromDateInt(std::int32_t dateInt);
  // yyyyMMdd of a calendar date.
  static std::int32_t GetDateInt(std::chrono::year_month_day date);
  // Whole days between two date integers, never negative.
  static std::int32_t IntervalOfDateInt(std::int32_t before, std::int32_t after);

  // The local time of Unix second `timestamp`, written with a date pattern of "yyyy", "yy",
  // "MM", "M", "dd", "d", "HH", "H", "hh", "h", "mm", "m", "ss", "s", "tt" and literal text
  // (quoted or escaped with \): "yyyy-MM-dd HH:mm".
  static std::string GetTimestampFormat(std::int64_t timestamp, std::string_view format);

  // "mm:ss" with the minutes not wrapped at 60 (3725 gives 62:05). Negative counts, which a
  // countdown can reach between two ticks, show as 00:00.
  static std::string GetMinSec(std::int64_t seconds);
};
