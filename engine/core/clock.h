// The clocks a frame loop can run on. The real clock reads the machine's monotonic time;
// the virtual clock only moves when told to, so tests and bots can play a minute of game
// in milliseconds and get the same frames every run.
#pragma once

#include <chrono>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the clock was created.
  virtual double Now() const = 0;
  virtual bool IsVirtual() const = 0;
};

class RealClock final : public Clock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()) {}
  double Now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  bool IsVirtual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point start_;
};

class VirtualClock final : public Clock {
 public:
  double Now() const override { return now_; }
  bool IsVirtual() const override { return true; }
  // Negative amounts are ignored: time never runs backwards.
  void Advance(double seconds) {
    if (seconds > 0) now_ += seconds;
  }

 private:
  double now_ = 0;
};

enum class ClockKind { Virtual, Real };

}  // namespace engine
