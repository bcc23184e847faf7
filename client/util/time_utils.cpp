/*
 * Turns the current moment, or a given Unix second, into local calendar numbers and clock texts.
 * Queries about the present go through Now, which asks the clock held in ClockSlot, so replacing
 * that clock moves the timestamp and today's date together. Date integers become real calendar
 * dates before days are counted between them. GetTimestampFormat works from its argument and does
 * not consult the clock.
 */
#include "client/util/time_utils.h"

#include <cmath>
#include <ctime>

#include "client/util/number_format.h"

namespace {

// A function-local static is built on first use, so it is ready even for a call made during static
// initialisation. It stays empty until SetClock fills it.
TimeUtils::WallClock& ClockSlot() {
  static TimeUtils::WallClock clock;
  return clock;
}

std::tm LocalTime(std::int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  // Writes into our own buffer, where localtime would return one shared by all callers.
  localtime_r(&t, &local);
  return local;
}

std::tm LocalNow() {
  // The cast drops the fraction while GetTimeStamp rounds: at 23:59:59.7 the date is still
  // today's, but the timestamp is already midnight.
  return LocalTime(std::chrono::duration_cast<std::chrono::seconds>(
                       TimeUtils::Now().time_since_epoch())
                       .count());
}

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string Padded(int value, int width) { return NumberFormat::Decimal(value, width); }

}  // namespace

void TimeUtils::SetClock(WallClock clock) { ClockSlot() = std::move(clock); }

std::chrono::system_clock::time_point TimeUtils::Now() {
  const auto& clock = ClockSlot();
  return clock ? clock() : std::chrono::system_clock::now();
}

std::int64_t TimeUtils::GetTimeStamp() {
  const double seconds = std::chrono::duration<double>(Now().time_since_epoch()).count();
  // nearbyint follows the default rounding mode, round half to even.
  return static_cast<std::int64_t>(std::nearbyint(seconds));
}

std::int32_t TimeUtils::GetTodayDateInt() {
  const std::tm t = LocalNow();
  // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024 is stored as 124, 2, 5 and gives
  // 20240305.
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

std::int32_t TimeUtils::GetMonthInt() {
  const std::tm t = LocalNow();
  return (t.tm_year + 1900) * 100 + (t.tm_mon + 1);
}

std::int32_t TimeUtils::GetTodayOfMonth() { return LocalNow().tm_mday; }

std::chrono::year_month_day TimeUtils::GetDateTimeFromDateInt(std::int32_t dateInt) {
  using namespace std::chrono;
  constexpr year_month_day kEpoch{year{1970}, month{1}, day{1}};
  // Zero and negative values stop here, so the digit split below sees positive numbers only:
  // 20240229 becomes 2024, 2 and 29.
  if (dateInt < 19700102) return kEpoch;
  const year_month_day date{year{dateInt / 10000}, month{static_cast<unsigned>((dateInt / 100) % 100)},
                            day{static_cast<unsigned>(dateInt % 100)}};
  // A stored day number that names no date must not become a crash or a date far away.
  return date.ok() ? date : kEpoch;
}

std::int32_t TimeUtils::GetDateInt(std::chrono::year_month_day date) {
  return static_cast<int>(date.year()) * 10000 + static_cast<int>(static_cast<unsigned>(date.month())) * 100 +
         static_cast<int>(static_cast<unsigned>(date.day()));
}

// The order of the arguments does not matter. 20240228 and 20240301 are 2 days apart, where
// subtracting the integers would give 73. An integer that names no date counts as 1970-01-01.
std::int32_t TimeUtils::IntervalOfDateInt(std::int32_t before, std::int32_t after) {
  using namespace std::chrono;
  // Calendar days, so a daylight-saving change between the two dates moves nothing.
  const auto days = (sys_days(GetDateTimeFromDateInt(after)) - sys_days(GetDateTimeFromDateInt(before))).count();
  return static_cast<std::int32_t>(days < 0 ? -days : days);
}

std::string TimeUtils::GetTimestampFormat(std::int64_t timestamp, std::string_view format) {
  // The zone's offset at the moment itself, so summer-time dates read as the wall clock did.
  const std::tm t = LocalTime(timestamp);
  std::string out;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '\'' || c == '"') {
      const auto end = format.find(c, i + 1);
      // An unclosed quote takes the rest of the pattern as literal text; i then passes the end and
      // the loop stops.
      const auto stop = end == std::string_view::npos ? format.size() : end;
      out.append(format.substr(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < format.size()) out += format[i + 1];
      i += 2;
      continue;
    }
    // A run of one letter is a single field, and its length picks the form: for March "M" gives 3,
    // "MM" 03, "MMM" Mar and "MMMM" March.
    std::size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    const int n = static_cast<int>(run);
    switch (c) {
      case 'y': {
        const int year = t.tm_year + 1900;
        out += n <= 2 ? Padded(year % 100, n) : Padded(year, n);
        break;
      }
      case 'M':
        if (n <= 2) out += Padded(t.tm_mon + 1, n);
        else out += n == 3 ? std::string(kMonthNames[t.tm_mon]).substr(0, 3) : kMonthNames[t.tm_mon];
        break;
      case 'd':
        if (n <= 2) out += Padded(t.tm_mday, n);
        else out += n == 3 ? std::string(kDayNames[t.tm_wday]).substr(0, 3) : kDayNames[t.tm_wday];
        break;
      case 'H': out += Padded(t.tm_hour, n > 1 ? 2 : 1); break;
      // Hours 0 and 12 both read 12 on a twelve-hour clock; 15 reads 3.
      case 'h': out += Padded(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, n > 1 ? 2 : 1); break;
      case 'm': out += Padded(t.tm_min, n > 1 ? 2 : 1); break;
      case 's': out += Padded(t.tm_sec, n > 1 ? 2 : 1); break;
      case 'f': out.append(run, '0'); break;  // timestamps are whole seconds
      case 't': out += n == 1 ? (t.tm_hour < 12 ? "A" : "P") : (t.tm_hour < 12 ? "AM" : "PM"); break;
      // Separators and the bytes of UTF-8 text match no case and are copied unchanged, so they
      // need no quotes.
      default: out.append(run, c);
    }
    i += run;
  }
  return out;
}

std::string TimeUtils::GetMinSec(std::int64_t seconds) {
  // Clamped before the division because the remainder of a negative number is negative in C++: -5
  // % 60 is -5.
  if (seconds < 0) seconds = 0;
  return NumberFormat::Decimal(seconds / 60, 2) + ":" + NumberFormat::Decimal(seconds % 60, 2);
}
