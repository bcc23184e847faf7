// LocalNotifications: the local-notification service (channels, notifications scheduled for
// a time of day with a repeat interval, replaced by explicit id).
//
// Headless (the default) it only keeps what was scheduled, for tests and bots to read. With
// the desktop service switched on, a timer thread delivers each notification when its time
// comes through the desktop's notification service (org.freedesktop.Notifications on the
// session bus) where one is running, and logs it where none is.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  int importance = 3;  // Android's scale: 4 is high
};

struct LocalNotification {
  std::string title;
  std::string text;
  std::string smallIcon;
  std::string largeIcon;
  std::string group;
  std::chrono::system_clock::time_point fireTime;
  std::optional<std::chrono::milliseconds> repeatInterval;
};

struct ScheduledNotification {
  int id = 0;
  std::string channel;
  LocalNotification notification;
};

class LocalNotifications {
 public:
  static void RegisterChannel(const NotificationChannel& channel);
  static std::vector<NotificationChannel> channels();
  // Heard when a notification is delivered while the app runs (on the service's thread).
  static void SetReceivedHandler(std::function<void(const ScheduledNotification&)> handler);
  // Schedules on a registered channel; a notification of the same id is replaced. False
  // (and nothing scheduled) for an unknown channel.
  static bool SendWithExplicitId(const LocalNotification& notification, const std::string& channel, int id);
  static std::vector<ScheduledNotification> scheduled();
  static void CancelAll();

  // Delivers through the desktop's notification service from now on (the desktop build);
  // once on, the service stays on for the process.
  static void UseDesktopService(bool on);
  // Shows a notification at once through the desktop's service, or logs it; true when shown.
  static bool ShowNow(const std::string& title, const std::string& text);
  // Forgets channels, notifications and the handler (tests).
  static void Reset();
};

}  // namespace engine
