// The posting context: any thread may hand a closure to the main thread, which runs the
// queue once per frame (right after input). Closures posted while the queue drains run on
// the next frame, so a closure that re-posts itself cannot stall a frame.
#pragma once

#include <cstddef>
#include <functional>

namespace engine {

class MainThread {
 public:
  // Thread-safe.
  static void Post(std::function<void()> action);
  // True on the thread that created the running engine.
  static bool IsMainThread();
  // Runs everything posted before this call; returns how many ran. Called by the frame loop.
  static size_t Drain();
  static size_t pendingCount();
  // Drops everything queued (a fresh engine must not run a previous one's leftovers).
  static void Clear();
  // Marks the calling thread as the main thread.
  static void BindToCurrentThread();
};

}  // namespace engine
