/*
 * Keeps one process-wide clock source together with the id of the thread that installed it. Now
 * reads the source when called on that thread and otherwise falls back to a steady clock.
 */
#include "client/net/wire/local_clock.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace wire {
namespace {

struct InstalledSource {
  std::function<double()> source;
  // The default id matches no running thread, so it stands for "no source installed".
  std::atomic<std::thread::id> owner{};
};

InstalledSource& Installed() {
  static InstalledSource installed;
  return installed;
}

double SteadySeconds() {
  // Fixed by the first call, so the steady clock counts from about 0 at that moment.
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

float LocalClock::Now() {
  auto& installed = Installed();
  if (installed.owner.load(std::memory_order_acquire) == std::this_thread::get_id() && installed.source) {
    return static_cast<float>(installed.source());
  }
  return static_cast<float>(SteadySeconds());
}

void LocalClock::SetSource(std::function<double()> source) {
  auto& installed = Installed();
  // Other threads stop reading the old source before it is replaced.
  installed.owner.store(std::thread::id(), std::memory_order_release);
  installed.source = std::move(source);
  // An empty function leaves the owner cleared, which sends this thread back to the steady clock
  // too.
  if (installed.source) installed.owner.store(std::this_thread::get_id(), std::memory_order_release);
}

}  // namespace wire
