/*
 * Fetches the native settings object, hands it the current activity and starts the foreground
 * notification if the object reports that notifications are allowed. isInit is set before the
 * first bridge call, so a failure is logged and not retried in the same run.
 */
#include "client/startup/notification_manager.h"

#include "engine/core/log.h"
#include "engine/platform/native_bridge.h"
#include "engine/platform/native_part.h"

namespace {

bool isInit = false;
engine::NativeObjectPtr sSettings;

}  // namespace

void NotificationManager::Init() {
  using engine::NativeBridge;
  using engine::NativePart;
  if (isInit) return;
  isInit = true;
  try {
    // settings() is null before this call and stays null if it throws.
    sSettings = NativeBridge::CallStatic(NativePart::kNotificationSettingsClass, "GetInstance").AsObject();
    NativeBridge::Call(sSettings, "initialization",
                       {NativeBridge::GetStatic(NativeBridge::kPlayerClass, "currentActivity")});
    if (NativeBridge::Call(sSettings, "checkNotifySetting").AsBool()) {
      NativeBridge::CallStatic(NativePart::kNotificationClass, "startForegroundNotification");
    }
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("notifications: foreground notification not started: {}", e.what());
  }
}

engine::NativeObjectPtr NotificationManager::settings() { return sSettings; }

void NotificationManager::ResetForTests() {
  isInit = false;
  sSettings.reset();
}
