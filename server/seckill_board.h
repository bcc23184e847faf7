#pragma once
// SeckillBoard: how many winners each flash-sale round's packets have had, held in the node's
// memory (like the rankings): another node, or this one after a restart, counts afresh, and a
// grab whose change then fails to store keeps the place it took.

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace server {

class SeckillBoard {
 public:
  // Takes a winner's place of packet `type` in `round` when fewer than `limit` are taken.
  // Rounds before `oldest` are forgotten.
  bool Take(std::int64_t round, std::int32_t type, std::int32_t limit, std::int64_t oldest);

 private:
  std::mutex mutex_;
  std::map<std::pair<std::int64_t, std::int32_t>, std::int32_t> taken_;
};

}  // namespace server
