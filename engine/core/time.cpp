/*
 * Gives static access to the current engine's TimeState, and to its clock for real time. While
 * inFixedStep is set, deltaTime and time return the fixed-step values, so the same game code works
 * in both kinds of step. The setters for step lengths and time scale log a value out of range and
 * keep the old one.
 */
#include "engine/core/time.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

namespace {
TimeState& T() { return Engine::Current().time(); }
}  // namespace

float Time::deltaTime() {
  const TimeState& t = T();
  return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return T().fixedDeltaTime; }

void Time::SetFixedDeltaTime(float seconds) {
  // Written as a negated comparison so that NaN, for which >= is false, is refused too;
  // SetMaximumDeltaTime and SetTimeScale do the same.
  if (!(seconds >= 0.0001f)) {
    Log::Error("Time::SetFixedDeltaTime: {} is too small", seconds);
    return;
  }
  T().fixedDeltaTime = seconds;
}

float Time::maximumDeltaTime() { return T().maximumDeltaTime; }

void Time::SetMaximumDeltaTime(float seconds) {
  if (!(seconds > 0)) {
    Log::Error("Time::SetMaximumDeltaTime: {} is not positive", seconds);
    return;
  }
  T().maximumDeltaTime = seconds;
}

float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
  const TimeState& t = T();
  return t.inFixedStep ? t.fixedTime : t.time;
}
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
double Time::unscaledTimeAsDouble() { return T().unscaledTime; }
float Time::fixedTime() { return static_cast<float>(T().fixedTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() { return Engine::Current().clock().Now(); }
float Time::timeScale() { return T().timeScale; }

void Time::SetTimeScale(float scale) {
  if (!(scale >= 0)) {
    Log::Error("Time::SetTimeScale: {} is negative", scale);
    return;
  }
  T().timeScale = scale;
}

int64_t Time::frameCount() { return T().frameCount; }
int Time::targetFrameRate() { return T().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { T().targetFrameRate = fps; }

double Time::Now(TimeKind kind) {
  switch (kind) {
    case TimeKind::Scaled: return T().time;
    case TimeKind::Unscaled: return T().unscaledTime;
    case TimeKind::Realtime: return realtimeSinceStartupAsDouble();
  }
  return T().time;
}

}  // namespace engine
