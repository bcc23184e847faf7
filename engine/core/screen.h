// Screen size in pixels, as the host window (or the headless build) reports it.
#pragma once

namespace engine {

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();
  // Set by the host when the window changes, and by tests; sizes below 1 are refused.
  static void SetResolution(int width, int height);
  static void SetDpi(float dpi);

  // Seconds of inactivity before the display may dim; kNeverSleep keeps it on. The host
  // applies it (the desktop build disables the screen saver).
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;
  static int sleepTimeout();
  static void SetSleepTimeout(int seconds);
};

}  // namespace engine
