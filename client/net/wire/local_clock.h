#pragma once
// The receipt clock of records that the client keeps newest-first (Balance, Game, Score):
// seconds of real time since the process started. The wire library knows no engine, so the
// client installs its own real-time clock here (the engine's, which tests drive virtually);
// without one a steady clock started on first use serves.
//
// The installed clock is read only on the thread that installed it (the client's main thread,
// where answers are read). Other threads, such as a reference server running in the same
// process, stamp their records from the steady clock: their receipt times are never compared.

#include <functional>

namespace wire {

class LocalClock {
 public:
  // Seconds of real time since start; never goes back.
  static float Now();
  // Installs the clock source for the calling thread; an empty function restores the built-in
  // steady clock.
  static void SetSource(std::function<double()> source);
};

}  // namespace wire
