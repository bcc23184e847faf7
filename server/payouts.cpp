/*
 * Simulates a payout provider with one worker thread. Transfer queues an order, and after the
 * delay Run has Decide pick an outcome and then calls the order's callback. Each decision reaches
 * the journal before it is reported, and the constructor reads the journal back, so a trade asked
 * for again gets the same answer.
 */
#include "server/payouts.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace server {

SimulatedWechatTransfer::SimulatedWechatTransfer(std::string journalPath, std::chrono::milliseconds delay,
                                                 double failShare)
    : journalPath_(std::move(journalPath)), delay_(delay), failShare_(failShare) {
  // Done before the thread starts, so no lock is needed. Should a trade appear more than once, its
  // first decision holds.
  for (const auto& [trade, decisions] : ReadJournal(journalPath_)) decided_[trade] = decisions.front() == "paid";
  thread_ = std::thread([this] { Run(); });
}

SimulatedWechatTransfer::~SimulatedWechatTransfer() { Stop(); }

// Returns every complete decision by trade, in file order. A missing file gives an empty map.
std::map<std::string, std::vector<std::string>> SimulatedWechatTransfer::ReadJournal(const std::string& path) {
  std::map<std::string, std::vector<std::string>> journal;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string trade, fen, decision;
    // A line cut short by a crash was never reported: it is no decision.
    if (fields >> trade >> fen >> decision && (decision == "paid" || decision == "failed"))
      journal[trade].push_back(decision);
  }
  return journal;
}

void SimulatedWechatTransfer::Transfer(const PayoutOrder& order, Settled settled) {
  std::lock_guard lock(mutex_);
  // After Stop an order is dropped and its callback never runs.
  if (stopping_) return;
  queue_.push_back({std::chrono::steady_clock::now() + delay_, order, std::move(settled)});
  wake_.notify_one();
}

// Discards queued orders without calling back. The join happens outside the lock because Run needs
// the mutex to see stopping_. A second call is harmless, but a callback must not call this, as the
// worker would join itself.
void SimulatedWechatTransfer::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool SimulatedWechatTransfer::Decide(const PayoutOrder& order) {
  if (auto it = decided_.find(order.tradeNo); it != decided_.end()) return it->second;
  const bool paid = !std::bernoulli_distribution(failShare_)(rng_);
  const std::string line = order.tradeNo + " " + std::to_string(order.fen) + (paid ? " paid\n" : " failed\n");
  int fd = ::open(journalPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open the transfer journal " + journalPath_);
  // A short write or a failed fsync counts as no decision, so nothing is reported that a restart
  // could forget.
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) throw std::runtime_error("cannot write the transfer journal " + journalPath_);
  decided_[order.tradeNo] = paid;
  return paid;
}

void SimulatedWechatTransfer::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (queue_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // Every transfer waits the same delay, so the queue is in order of due time.
    if (std::chrono::steady_clock::now() < queue_.front().due) {
      // Stop also wakes this wait, and the loop then checks stopping_ again.
      wake_.wait_until(lock, queue_.front().due);
      continue;
    }
    Pending next = std::move(queue_.front());
    queue_.pop_front();
    bool paid = false;
    try {
      paid = Decide(next.order);
    } catch (const std::exception& e) {
      spdlog::error("payout {}: {}", next.order.tradeNo, e.what());
      // Undecided: the trade stays pending and is asked for again after a restart.
      continue;
    }
    // The callback runs without the mutex, so it may take other locks or call Transfer without
    // deadlock.
    lock.unlock();
    next.settled(next.order, paid);
    lock.lock();
  }
}

}  // namespace server
