/*
 * Keeps recent winners under one mutex, dropping the oldest beyond the limit passed to Add.
 * Readers get copied pointers to shared winner objects, and Latest gives null when empty.
 */
#include "server/mystery_board.h"

#include <utility>

namespace server {

void MysteryBoard::Add(std::shared_ptr<BlindBoxRecent> winner, std::size_t limit) {
  std::lock_guard lock(mutex_);
  winners_.push_front(std::move(winner));
  while (winners_.size() > limit) winners_.pop_back();
}

std::vector<std::shared_ptr<BlindBoxRecent>> MysteryBoard::List() const {
  std::lock_guard lock(mutex_);
  return {winners_.begin(), winners_.end()};
}

std::shared_ptr<BlindBoxRecent> MysteryBoard::Latest() const {
  std::lock_guard lock(mutex_);
  return winners_.empty() ? nullptr : winners_.front();
}

}  // namespace server
