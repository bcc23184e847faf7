// Frame time as the game sees it, Unity style.
//
// Three clocks: scaled time (stops when the time scale is 0: open panels pause the game
// this way), unscaled time (keeps counting frames' real length, used by UI animations and
// delays that must run while the game is paused) and real time since start-up (read from
// the clock at the moment of the call, not once per frame).
#pragma once

#include <cstdint>

namespace engine {

// Which clock a delay, routine or tween runs on.
enum class TimeKind { Scaled, Unscaled, Realtime };

// Per-engine time state, advanced by the frame loop.
struct TimeState {
  double time = 0;               // scaled, sum of deltaTime
  double unscaledTime = 0;       // sum of unscaledDeltaTime
  double fixedTime = 0;          // scaled, advanced per fixed step
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  float maximumDeltaTime = 1.0f / 3.0f;
  int64_t frameCount = 0;
  int targetFrameRate = 60;
  bool inFixedStep = false;
};

class Time {
 public:
  // Scaled frame time in seconds, capped at maximumDeltaTime before scaling. Inside a fixed
  // step it is the fixed step length, as in FixedUpdate.
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  // Scaled time since start-up; inside a fixed step, the fixed-step time.
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static double unscaledTimeAsDouble();
  static float fixedTime();
  // Read from the clock on every call.
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static float timeScale();
  // Negative scales are refused; 0 pauses scaled time.
  static void SetTimeScale(float scale);
  static int64_t frameCount();
  // Frames per second the real-clock loop paces itself to; 0 or less means unpaced.
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  // The current time on the given clock, in seconds.
  static double Now(TimeKind kind);
};

}  // namespace engine
