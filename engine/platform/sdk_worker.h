// SdkWorker: the thread the simulated SDKs and the native part call back on.
//
// A phone's SDKs answer on their own threads, some time after they were asked. The stand-ins
// keep that shape: the wait runs on the running engine's real-time clock (so a test or bot on
// the virtual clock decides when it is over), then the callback runs on this worker thread.
// Callbacks must only post to the main thread; the worker runs them one at a time, in order.
#pragma once

#include <functional>

namespace engine {

class SdkWorker {
 public:
  // Runs `callback` on the worker thread once `delaySeconds` of real time have passed
  // (0: at the next frame). Call from the main thread. The wait dies with its engine.
  static void After(double delaySeconds, std::function<void()> callback);
  // Runs `callback` on the worker thread as soon as it is free; thread-safe.
  static void Run(std::function<void()> callback);
  // Blocks until every callback handed over so far has run (tests; a clean shutdown).
  static void Flush();
};

}  // namespace engine
