/*
 * Runs callbacks one after another on a single worker thread fed by a queue. After waits on the
 * current scheduler and then pushes, Run pushes at once, and both use the same Worker, whose
 * thread starts on first use. One mutex guards the queue and both flags; wake_ signals work or
 * stopping, idle_ tells Flush that nothing is left.
 */
#include "engine/platform/sdk_worker.h"

#include "engine/core/log.h"
#include "engine/core/scheduler.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace engine {

namespace {

// One long-lived thread; it is detached at exit with nothing left to do but wait.
class Worker {
 public:
  Worker() : thread_([this] { Loop(); }) {}
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Push(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
  }

  void Flush() {
    std::unique_lock lock(mutex_);
    // busy_ is tested too because a running job has already left the queue. A callback still
    // waiting in After is not counted, and one that called Flush itself would wait forever.
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Stopping ends the loop only once the queue is empty, so jobs already pushed run before the
      // destructor's join returns.
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      // Unlocked while the job runs, so the job or other threads can push more.
      lock.unlock();
      try {
        job();
      } catch (const std::exception& e) {
        Log::Error("sdk callback failed: {}", e.what());
      }
      lock.lock();
      busy_ = false;
      if (jobs_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  // Declared last so that the mutex, queue and flags exist before Loop uses them.
  std::thread thread_;
};

Worker& TheWorker() {
  static Worker worker;
  return worker;
}

}  // namespace

void SdkWorker::After(double delaySeconds, std::function<void()> callback) {
  Scheduler::Current().Delay(delaySeconds, TimeKind::Realtime,
                             [callback = std::move(callback)]() mutable { TheWorker().Push(std::move(callback)); });
}

void SdkWorker::Run(std::function<void()> callback) { TheWorker().Push(std::move(callback)); }

void SdkWorker::Flush() { TheWorker().Flush(); }

}  // namespace engine
