#pragma once
// Keeps the tables that grow with traffic bounded: the answer memo past its memory, tokens
// once expired (a replaced one expires after its grace), reports past their keeping time.
// Each pass drains what is due, slice by slice, so it keeps up with any rate of requests
// the writer itself keeps up with; a slice is one short writer job, so requests interleave.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "server/store/store.h"

namespace server {

class Housekeeper {
 public:
  struct Retention {
    std::int64_t replySeconds = 48 * 3600;
    std::int64_t reportSeconds = 30 * 86400;
  };
  struct Purged {
    std::int64_t replies = 0;
    std::int64_t tokens = 0;
    std::int64_t reports = 0;
  };

  Housekeeper(Store& store, std::function<std::int64_t()> clock, Retention retention);
  ~Housekeeper();  // stops the thread; a pass under way ends after its current slice

  // Runs a pass every `period` on a thread of its own.
  void Start(std::chrono::milliseconds period);
  void Stop();
  // One pass, now, on the caller's thread (drains everything due unless stopped). When several
  // nodes share the store, the pass runs on whichever claims this period's turn; the others
  // skip it.
  Purged RunOnce();

 private:
  bool Stopping();

  Store& store_;
  std::function<std::int64_t()> clock_;
  Retention retention_;
  std::int64_t turnSeconds_ = 0;  // the period, once started; 0: every pass runs
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace server
