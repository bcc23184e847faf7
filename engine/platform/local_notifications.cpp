/*
 * Keeps channels, scheduled notifications and the received handler in one process-wide service
 * behind a single mutex. Public calls change that state and, where the schedule changes, wake the
 * timer thread, which looks again for the earliest due item. Delivery happens with the mutex
 * released, first to the desktop over D-Bus and then to the handler. A channel must be registered
 * before anything is scheduled on it, and without the timer thread due items simply stay in the
 * list.
 */
#include "engine/platform/local_notifications.h"

#include "engine/core/log.h"

#include <gio/gio.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace engine {

namespace {

struct Service {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<NotificationChannel> channels;
  std::vector<ScheduledNotification> scheduled;
  std::function<void(const ScheduledNotification&)> handler;
  bool stopping = false;
  std::thread timer;

  ~Service() {
    {
      // The flag is set under the mutex so the timer cannot miss it between testing it and going
      // to sleep. Joining is required: destroying a std::thread that is still joinable ends the
      // process.
      std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    if (timer.joinable()) timer.join();
  }
};

Service& TheService() {
  static Service service;
  return service;
}

// True when a notification daemon answered. Only tried when a session bus is configured, so
// a machine without one never starts D-Bus's autolaunch.
bool SendToDesktop(const std::string& title, const std::string& text) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return false;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    if (error) g_error_free(error);
    return false;
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The call consumes both builders, so they need no freeing. It blocks for up to 2000 ms;
  // replaces-id 0 asks for a new notification and expiry -1 leaves the duration to the desktop.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify",
      g_variant_new("(susssasa{sv}i)", "Lunaveo", 0u, "", title.c_str(), text.c_str(), &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  const bool shown = reply != nullptr;
  if (reply) g_variant_unref(reply);
  if (error) g_error_free(error);
  g_object_unref(bus);
  return shown;
}

void Deliver(const ScheduledNotification& item, const std::function<void(const ScheduledNotification&)>& handler) {
  if (!SendToDesktop(item.notification.title, item.notification.text)) {
    Log::Info("notification {}: {} / {} (no desktop notification service)", item.id, item.notification.title,
              item.notification.text);
  }
  // The handler hears of the item whether or not the desktop showed it. It runs without the
  // service's mutex, so it may schedule or cancel from inside.
  if (handler) handler(item);
}

// Sleeps until the earliest notification is due, delivers it and moves a repeating one on.
void TimerLoop() {
  Service& s = TheService();
  std::unique_lock lock(s.mutex);
  while (!s.stopping) {
    // The search is repeated after each wake-up, because the list may have changed during the wait
    // and the old iterator may no longer be valid.
    auto next = std::min_element(s.scheduled.begin(), s.scheduled.end(), [](const auto& a, const auto& b) {
      return a.notification.fireTime < b.notification.fireTime;
    });
    if (next == s.scheduled.end()) {
      s.changed.wait(lock);
      continue;
    }
    const auto due = next->notification.fireTime;
    if (std::chrono::system_clock::now() < due) {
      s.changed.wait_until(lock, due);
      continue;
    }
    // A copy is taken because the entry is moved on or erased before delivery. The handler
    // therefore sees the time that was due, not the next one.
    ScheduledNotification item = *next;
    if (item.notification.repeatInterval && item.notification.repeatInterval->count() > 0) {
      // Counting from the due time, not from now, keeps repeats from drifting: an item due at
      // 10:00 with a one-hour interval moves to 11:00 even if it was handled at 10:02.
      next->notification.fireTime += *item.notification.repeatInterval;
    } else {
      s.scheduled.erase(next);
    }
    auto handler = s.handler;
    // Released so that a slow desktop call does not block other callers. An item already taken is
    // still delivered if CancelAll runs in the meantime.
    lock.unlock();
    Deliver(item, handler);
    lock.lock();
  }
}

}  // namespace

void LocalNotifications::RegisterChannel(const NotificationChannel& channel) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  auto it = std::find_if(s.channels.begin(), s.channels.end(), [&](const auto& c) { return c.id == channel.id; });
  if (it != s.channels.end()) {
    *it = channel;
  } else {
    s.channels.push_back(channel);
  }
}

std::vector<NotificationChannel> LocalNotifications::channels() {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.channels;
}

void LocalNotifications::SetReceivedHandler(std::function<void(const ScheduledNotification&)> handler) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  s.handler = std::move(handler);
}

bool LocalNotifications::SendWithExplicitId(const LocalNotification& notification, const std::string& channel,
                                            int id) {
  Service& s = TheService();
  {
    std::lock_guard lock(s.mutex);
    const bool known =
        std::any_of(s.channels.begin(), s.channels.end(), [&](const auto& c) { return c.id == channel; });
    if (!known) {
      Log::Warning("notification {} refused: channel {} is not registered", id, channel);
      return false;
    }
    // The id alone identifies an item, so one with the same id on another channel is replaced too.
    std::erase_if(s.scheduled, [id](const auto& item) { return item.id == id; });
    s.scheduled.push_back({id, channel, notification});
  }
  // The timer may be asleep until a later time, say 18:00, when an item for 09:00 arrives; waking
  // it makes it choose again.
  s.changed.notify_all();
  return true;
}

std::vector<ScheduledNotification> LocalNotifications::scheduled() {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.scheduled;
}

void LocalNotifications::CancelAll() {
  Service& s = TheService();
  {
    std::lock_guard lock(s.mutex);
    s.scheduled.clear();
  }
  s.changed.notify_all();
}

void LocalNotifications::UseDesktopService(bool on) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  // The joinable test keeps a second call from assigning over a running thread, which would end
  // the process. Passing false changes nothing.
  if (on && !s.timer.joinable()) s.timer = std::thread(TimerLoop);
}

bool LocalNotifications::ShowNow(const std::string& title, const std::string& text) {
  if (SendToDesktop(title, text)) return true;
  Log::Info("notification: {} / {} (no desktop notification service)", title, text);
  return false;
}

// The timer thread, if started, keeps running and goes back to waiting on an empty list.
void LocalNotifications::Reset() {
  Service& s = TheService();
  {
    std::lock_guard lock(s.mutex);
    s.channels.clear();
    s.scheduled.clear();
    s.handler = nullptr;
  }
  s.changed.notify_all();
}

}  // namespace engine
