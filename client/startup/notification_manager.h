// NotificationManager: the permanent foreground notification, started once per run when the
// system settings allow the app's notifications.
#pragma once

#include "engine/platform/native_value.h"

class NotificationManager {
 public:
  static void Init();
  // The native notification-settings object, kept for the run.
  static engine::NativeObjectPtr settings();
  static void ResetForTests();
};
