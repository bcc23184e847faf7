#pragma once
// MysteryBoard: the blind box's latest pool winners, newest first, held in the node's memory
// (like the rankings): a restart starts the list empty, and each node lists its own winners.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "client/net/wire/activity_records.h"

namespace server {

class MysteryBoard {
 public:
  void Add(std::shared_ptr<BlindBoxRecent> winner, std::size_t limit);
  // The winners, newest first; the newest alone for `recent`.
  std::vector<std::shared_ptr<BlindBoxRecent>> List() const;
  std::shared_ptr<BlindBoxRecent> Latest() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<BlindBoxRecent>> winners_;
};

}  // namespace server
