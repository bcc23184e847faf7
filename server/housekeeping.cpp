#include "server/housekeeping.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace server {

Housekeeper::Housekeeper(Store& store, std::function<std::int64_t()> clock, Retention retention)
    : store_(store), clock_(std::move(clock)), retention_(retention) {}

Housekeeper::~Housekeeper() { Stop(); }

void Housekeeper::Start(std::chrono::milliseconds period) {
  Stop();
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
    // A turn a little shorter than the period, so this node's next pass is never refused by
    // its own last claim when the clock ticks unevenly.
    turnSeconds_ = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(period).count() - 1);
  }
  thread_ = std::thread([this, period] {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      lock.unlock();
      try {
        RunOnce();
      } catch (const std::exception& e) {
        // The store may be busy or closing; the next pass tries again.
        spdlog::warn("housekeeping: {}", e.what());
      }
      lock.lock();
      wake_.wait_for(lock, period, [this] { return stop_; });
    }
  });
}

void Housekeeper::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool Housekeeper::Stopping() {
  std::lock_guard lock(mutex_);
  return stop_;
}

Housekeeper::Purged Housekeeper::RunOnce() {
  const std::int64_t now = clock_();
  Purged purged;
  std::int64_t turn = 0;
  {
    std::lock_guard lock(mutex_);
    turn = turnSeconds_;
  }
  if (!store_.ClaimTurn("housekeeping", now, turn)) return purged;
  // Each call takes one slice; a slice that removed nothing means nothing more is due.
  auto drain = [this](std::int64_t& total, auto&& slice) {
    while (!Stopping()) {
      const std::int64_t removed = slice();
      if (removed <= 0) break;
      total += removed;
    }
  };
  drain(purged.replies, [&] { return store_.PurgeReplies(now - retention_.replySeconds); });
  drain(purged.tokens, [&] { return store_.PurgeTokens(now); });
  drain(purged.reports, [&] { return store_.PurgeReports(now - retention_.reportSeconds); });
  if (purged.replies + purged.tokens + purged.reports > 0) {
    spdlog::debug("housekeeping: {} answers, {} tokens, {} reports purged", purged.replies, purged.tokens,
                  purged.reports);
  }
  return purged;
}

}  // namespace server
