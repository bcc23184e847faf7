#pragma once
// The receipt clock of records that the client keeps newest-first (Balance, Game, Score):
// seconds of real time since the process started. The wire library knows no engine, so the
// client installs its own real-time clock here (the engine's, which tests drive virtually);
// without one a steady clock started on first use serves.

#include <functional>

namespace wire {

class LocalClock {
 public:
  // Seconds of real time since start; never goes back.
  static float Now();
  // Installs the clock source; an empty function restores the built-in steady clock.
  static void SetSource(std::function<double()> source);
};

}  // namespace wire
