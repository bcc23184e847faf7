#pragma once
// Payouts of withdrawals. The game server records a withdrawal (its chips already taken, in the
// same transaction) and asks the provider to transfer the money; the provider answers later,
// on a thread of its own, and the game server settles the withdrawal as paid or failed. A
// provider pays one trade number once, however often it is asked: a withdrawal still pending
// after a restart is simply asked for again.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace server {

struct PayoutOrder {
  std::string tradeNo;  // unique per withdrawal
  std::string payee;    // WeChat open id
  std::int64_t fen = 0;  // amount in 1/100 yuan
};

class PayoutProvider {
 public:
  // Told the provider's decision; called once per Transfer call, on the provider's thread.
  using Settled = std::function<void(const PayoutOrder& order, bool paid)>;
  virtual ~PayoutProvider() = default;
  virtual void Transfer(const PayoutOrder& order, Settled settled) = 0;
  // Drops the transfers not yet decided (they stay pending and are asked for again after a
  // restart) and returns once no decision is being reported.
  virtual void Stop() = 0;
};

// Stands in for WeChat's transfer to the balance: decides each trade after a delay, failing
// the given share of them, and keeps its decisions in a journal (one line a trade, written
// through to the disk before it is reported), as the real service keeps its own records, so a
// trade asked for again after a crash gets its first decision and is never paid twice.
class SimulatedWechatTransfer : public PayoutProvider {
 public:
  SimulatedWechatTransfer(std::string journalPath, std::chrono::milliseconds delay, double failShare);
  ~SimulatedWechatTransfer() override;

  void Transfer(const PayoutOrder& order, Settled settled) override;
  void Stop() override;

  // The journal's decisions: trade number -> every decision written for it, in order.
  static std::map<std::string, std::vector<std::string>> ReadJournal(const std::string& path);

 private:
  void Run();
  bool Decide(const PayoutOrder& order);  // the first decision of the trade, written once

  struct Pending {
    std::chrono::steady_clock::time_point due;
    PayoutOrder order;
    Settled settled;
  };
  std::string journalPath_;
  std::chrono::milliseconds delay_;
  double failShare_;
  std::mt19937_64 rng_{std::random_device{}()};
  std::map<std::string, bool> decided_;  // trade -> paid
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace server
