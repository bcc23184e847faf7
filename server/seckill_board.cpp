/*
 * Counts winners per round and packet under one mutex, so that two grabs cannot share the last
 * place.
 */
#include "server/seckill_board.h"

namespace server {

bool SeckillBoard::Take(std::int64_t round, std::int32_t type, std::int32_t limit, std::int64_t oldest) {
  std::lock_guard lock(mutex_);
  taken_.erase(taken_.begin(), taken_.lower_bound({oldest, 0}));
  std::int32_t& count = taken_[{round, type}];
  if (count >= limit) return false;
  ++count;
  return true;
}

}  // namespace server
