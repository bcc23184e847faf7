/*
 * Registers the channel and schedules each entry of a fixed table at its next local occurrence,
 * then every 24 hours. isInit makes later calls in the same run do nothing.
 */
#include "client/startup/notification.h"

#include "engine/core/log.h"
#include "engine/platform/local_notifications.h"

namespace {

bool isInit = false;

struct Reminder {
  int hour;
  int minute;
  const char* title;
  const char* text;
  int id;
};

constexpr Reminder kReminders[] = {
    {12, 30, "红包来啦！", "Lunaveo，红包等你拿！", 20001},
    {18, 30, "免费领取一份微信现金!", "刚才已有2000个用户进行了提现!", 20002},
};

}  // namespace

// For the 12:30 reminder, a start at 12:10:05 compares 1210 < 1230 and gives today 12:30:05; a
// start at 12:30:05 compares 1230 < 1230, which fails, and gives tomorrow 12:30:05.
std::chrono::system_clock::time_point Notification::FirstFireTime(std::chrono::system_clock::time_point now, int hour,
                                                                  int minute) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // time_t holds whole seconds, so the remainder is set aside here and added back to the result.
  const auto fraction = now - std::chrono::system_clock::from_time_t(t);
  const bool today = local.tm_hour * 100 + local.tm_min < hour * 100 + minute;
  std::tm target = local;
  target.tm_hour = hour;
  target.tm_min = minute;
  if (!today) target.tm_mday += 1;  // mktime carries into the next month or year
  // A negative value has mktime work out daylight saving for the target day, which may differ from
  // today's.
  target.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&target)) + fraction;
}

void Notification::Init() {
  if (isInit) return;
  isInit = true;
  engine::LocalNotifications::RegisterChannel({kChannelId, "Lunaveo", "Lunaveo，红包等你拿！", 4});
  // The reminders matter only while the app is closed; one received in the app needs nothing.
  engine::LocalNotifications::SetReceivedHandler([](const engine::ScheduledNotification&) {});
  const auto now = std::chrono::system_clock::now();
  for (const Reminder& r : kReminders) {
    engine::LocalNotification n;
    n.title = r.title;
    n.text = r.text;
    n.smallIcon = "icon_0";
    n.largeIcon = "icon_1";
    n.group = kChannelId;
    n.fireTime = FirstFireTime(now, r.hour, r.minute);
    n.repeatInterval = std::chrono::hours(24);
    engine::LocalNotifications::SendWithExplicitId(n, kChannelId, r.id);
  }
}

void Notification::ResetForTests() { isInit = false; }
