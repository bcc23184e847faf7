#pragma once
// The day's rankings of every player seen: one board per server day and table ("point",
// "invite"), today's and yesterday's kept. Held in the node's memory and filled as players
// score; a player's own scores live in its state, so its own row survives a restart.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

class RankBoard {
 public:
  struct Row {
    std::int64_t playerId = 0;
    std::int32_t score = 0;
    std::int32_t rank = 0;  // 1-based
    std::string nickname;
    std::string headimgurl;
  };

  // The player's score of that day and table; a higher one than before moves it up, and ties
  // go to whoever reached the score first.
  void Set(std::int32_t day, const std::string& table, std::int64_t playerId, std::int32_t score,
           const std::string& nickname, const std::string& headimgurl);
  // Rows `first` (0-based) on, at most `count`, of the best `listed`; and how many are listed.
  std::vector<Row> Page(std::int32_t day, const std::string& table, std::int32_t first, std::int32_t count,
                        std::int32_t listed, std::int32_t* total);
  // The player's rank, 0 when it has none that day.
  std::int32_t RankOf(std::int32_t day, const std::string& table, std::int64_t playerId);
  // Forgets the days before `oldestKept`.
  void Trim(std::int32_t oldestKept);

 private:
  struct Entry {
    std::int32_t score = 0;
    std::uint64_t reached = 0;  // order in which the score was reached
    std::string nickname;
    std::string headimgurl;
  };
  struct Board {
    std::unordered_map<std::int64_t, Entry> entries;
    std::vector<std::int64_t> order;  // by rank; rebuilt when stale
    bool stale = false;
  };
  Board& Sorted(std::int32_t day, const std::string& table);  // the caller holds mutex_

  std::mutex mutex_;
  std::map<std::pair<std::int32_t, std::string>, Board> boards_;
  std::uint64_t sequence_ = 0;
};

}  // namespace server
