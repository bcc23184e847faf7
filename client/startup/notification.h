// Notification: the two daily reminders on the "tavimo_1" channel, scheduled once per run
// from the splash set-up. Sending with an explicit id replaces what an earlier run scheduled.
#pragma once

#include <chrono>
#include <ctime>

class Notification {
 public:
  static constexpr const char* kChannelId = "tavimo_1";

  static void Init();
  // The first firing of a daily hour:minute reminder scheduled at `now` (local time): today
  // when now's hour·100 + minute is below the target's, else tomorrow, keeping now's seconds.
  static std::chrono::system_clock::time_point FirstFireTime(std::chrono::system_clock::time_point now, int hour,
                                                             int minute);
  static void ResetForTests();
};
