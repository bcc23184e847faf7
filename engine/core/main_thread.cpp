/*
 * Collects closures from any thread under a mutex and runs them in posting order when Drain is
 * called. Two vectors carry the work: Post fills one, and Drain swaps it with the other before
 * running anything.
 */
#include "engine/core/main_thread.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {

namespace {

struct Queue {
  std::mutex mutex;
  std::vector<std::function<void()>> pending;
  std::vector<std::function<void()>> running;
  // Starts as the thread that first touches the queue, until BindToCurrentThread names another.
  std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
};

// Never destroyed: a worker may still post while the process exits.
Queue& TheQueue() {
  static Queue* queue = new Queue;
  return *queue;
}

}  // namespace

void MainThread::Post(std::function<void()> action) {
  // An empty function is dropped here, since calling it in Drain would throw.
  if (!action) return;
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  q.pending.push_back(std::move(action));
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == TheQueue().mainThread.load(); }

size_t MainThread::Drain() {
  Queue& q = TheQueue();
  {
    std::lock_guard lock(q.mutex);
    if (q.pending.empty()) return 0;
    // The swap empties the pending list and lets the lock go before any action runs, so an action
    // can call Post without deadlocking.
    q.running.swap(q.pending);
  }
  size_t count = q.running.size();
  for (auto& action : q.running) {
    try {
      action();
    } catch (const std::exception& e) {
      // The exception stops at this action, and the ones after it still run.
      Log::Error("posted action threw: {}", e.what());
    }
  }
  q.running.clear();
  return count;
}

size_t MainThread::pendingCount() {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  return q.pending.size();
}

void MainThread::Clear() {
  Queue& q = TheQueue();
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(q.mutex);
    dropped.swap(q.pending);
  }
  // Destroyed outside the lock: a closure's captures may post from their destructors.
}

void MainThread::BindToCurrentThread() { TheQueue().mainThread.store(std::this_thread::get_id()); }

}  // namespace engine
