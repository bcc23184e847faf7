// Shared fixture of the client/net tests: a fresh engine on the virtual clock and a scripted
// loopback server. Waiting for real loopback I/O steps frames (each also moves the virtual
// real-time clock) and gives the worker a moment, within a bounded real-time budget.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "tests/support/scripted_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

class NetFixture : public ::testing::Test {
 protected:
  engine::Engine engine{engine::ClockKind::Virtual};
  tests_support::ScriptedServer server;

  static constexpr float kFrame = 1.0f / 60.0f;

  // Steps frames until pred holds; false when the real-time budget ran out first.
  bool PumpUntil(const std::function<bool()>& pred,
                 std::chrono::milliseconds budget = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + budget;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      engine.Step(kFrame);
      if (!pred()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Runs frames that move no time until pred holds: waits for the wire without letting
  // real-time delays run down meanwhile, so measured delays are the scheduled ones.
  bool PumpFrozen(const std::function<bool()>& pred,
                  std::chrono::milliseconds budget = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + budget;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      engine.Step(0.0f);
      if (!pred()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Steps `seconds` of virtual time with no waiting on the wire.
  void StepFor(double seconds) { engine.StepFor(seconds, kFrame); }

  double Now() const { return engine::Time::realtimeSinceStartupAsDouble(); }
};
