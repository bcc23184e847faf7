/*
 * Keeps the boards in memory, one per day and table, and answers pages and single ranks from them.
 * Set only records scores and marks a board stale; sorting waits until Page or RankOf reads that
 * board through Sorted. The public methods take mutex_ themselves, and Sorted relies on its caller
 * holding it, also for as long as the returned reference is used.
 */
#include "server/rank_board.h"

#include <algorithm>

namespace server {

void RankBoard::Set(std::int32_t day, const std::string& table, std::int64_t playerId, std::int32_t score,
                    const std::string& nickname, const std::string& headimgurl) {
  std::lock_guard lock(mutex_);
  Board& board = boards_[{day, table}];
  Entry& entry = board.entries[playerId];
  // A change of score in either direction takes a new sequence number, while repeating the same
  // score keeps the player's earlier place among ties.
  if (score != entry.score) {
    entry.score = score;
    entry.reached = ++sequence_;
    board.stale = true;
  }
  entry.nickname = nickname;
  entry.headimgurl = headimgurl;
}

RankBoard::Board& RankBoard::Sorted(std::int32_t day, const std::string& table) {
  Board& board = boards_[{day, table}];
  // The size check catches players added with score 0, which Set does not mark stale: beside one
  // player with 5 points, order holds one id and entries two, until the rebuild erases the zero.
  if (board.stale || board.order.size() != board.entries.size()) {
    board.order.clear();
    for (const auto& [id, entry] : board.entries)
      if (entry.score > 0) board.order.push_back(id);
    std::sort(board.order.begin(), board.order.end(), [&](std::int64_t a, std::int64_t b) {
      const Entry& x = board.entries.at(a);
      const Entry& y = board.entries.at(b);
      return x.score != y.score ? x.score > y.score : x.reached < y.reached;
    });
    // Players without a score are not ranked; they stay out of the order.
    for (auto it = board.entries.begin(); it != board.entries.end();)
      it = it->second.score > 0 ? std::next(it) : board.entries.erase(it);
    board.stale = false;
  }
  return board;
}

std::vector<RankBoard::Row> RankBoard::Page(std::int32_t day, const std::string& table, std::int32_t first,
                                            std::int32_t count, std::int32_t listed, std::int32_t* total) {
  std::lock_guard lock(mutex_);
  Board& board = Sorted(day, table);
  const auto shown = std::min<std::int64_t>(static_cast<std::int64_t>(board.order.size()), listed);
  if (total) *total = static_cast<std::int32_t>(shown);
  std::vector<Row> rows;
  // With first 20, count 10 and listed 25 on a board of 40 players, shown is 25 and the rows carry
  // ranks 21 to 25. The end is computed in 64 bits, so first + count cannot overflow.
  for (std::int64_t i = std::max(0, first); i < shown && i < static_cast<std::int64_t>(first) + count; ++i) {
    const std::int64_t id = board.order[static_cast<std::size_t>(i)];
    const Entry& entry = board.entries.at(id);
    rows.push_back({id, entry.score, static_cast<std::int32_t>(i + 1), entry.nickname, entry.headimgurl});
  }
  return rows;
}

// Searches the whole order, so a rank beyond the limit that Page lists is still found.
std::int32_t RankBoard::RankOf(std::int32_t day, const std::string& table, std::int64_t playerId) {
  std::lock_guard lock(mutex_);
  Board& board = Sorted(day, table);
  auto it = std::find(board.order.begin(), board.order.end(), playerId);
  return it == board.order.end() ? 0 : static_cast<std::int32_t>(it - board.order.begin() + 1);
}

void RankBoard::Trim(std::int32_t oldestKept) {
  std::lock_guard lock(mutex_);
  for (auto it = boards_.begin(); it != boards_.end();)
    it = it->first.first < oldestKept ? boards_.erase(it) : std::next(it);
}

}  // namespace server
