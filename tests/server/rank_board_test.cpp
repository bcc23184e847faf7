// The day's ranking boards: players placed by score, ties to whoever reached the score first,
// a rising score moving its player up, pages cut to the listed places, and days kept apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/rank_board.h"

namespace server {
namespace {

constexpr std::int32_t kDay = 20261224;

std::vector<std::int64_t> Order(RankBoard& board, std::int32_t day, const char* table, std::int32_t listed = 500,
                                std::int32_t* total = nullptr) {
  std::vector<std::int64_t> ids;
  for (const auto& row : board.Page(day, table, 0, 1000, listed, total)) {
    EXPECT_EQ(row.rank, static_cast<std::int32_t>(ids.size() + 1));
    ids.push_back(row.playerId);
  }
  return ids;
}

TEST(RankBoardTest, ADaysTablePlacesPlayersByScoreWithTiesToTheFirstToReachIt) {
  // Scores as players reach them, in this order.
  struct Step {
    std::int64_t player;
    std::int32_t score;
  };
  const Step steps[] = {{1, 1}, {2, 1}, {3, 2}, {1, 2}, {4, 5}, {5, 2}, {2, 3}, {6, 0}};
  RankBoard board;
  for (const auto& s : steps) board.Set(kDay, "point", s.player, s.score, "p" + std::to_string(s.player), "");
  // 4 leads with 5; 2 rose to 3; 3, 1 and 5 tie on 2 in the order they reached it; 6 never scored.
  const std::vector<std::int64_t> expected = {4, 2, 3, 1, 5};
  std::int32_t total = 0;
  EXPECT_EQ(Order(board, kDay, "point", 500, &total), expected);
  EXPECT_EQ(total, 5);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(board.RankOf(kDay, "point", expected[i]), i + 1);
  EXPECT_EQ(board.RankOf(kDay, "point", 6), 0);
  EXPECT_TRUE(Order(board, kDay, "invite").empty()) << "the tables of a day are apart";

  // Only the best `listed` are shown, page by page; a player beyond them still has a place.
  EXPECT_EQ(Order(board, kDay, "point", 3, &total), (std::vector<std::int64_t>{4, 2, 3}));
  EXPECT_EQ(total, 3);
  auto second = board.Page(kDay, "point", 2, 2, 500, &total);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].playerId, 3);
  EXPECT_EQ(second[0].rank, 3);
  EXPECT_EQ(second[0].nickname, "p3");
  EXPECT_TRUE(board.Page(kDay, "point", 10, 2, 500, &total).empty());
  EXPECT_EQ(board.RankOf(kDay, "point", 5), 5);

  // The same score again keeps its place; a name change shows at once.
  board.Set(kDay, "point", 3, 2, "renamed", "");
  EXPECT_EQ(Order(board, kDay, "point"), expected);
  EXPECT_EQ(board.Page(kDay, "point", 2, 1, 500, nullptr).at(0).nickname, "renamed");
}

TEST(RankBoardTest, DaysAreKeptApartAndOldOnesForgotten) {
  RankBoard board;
  board.Set(kDay - 1, "invite", 7, 4, "", "");
  board.Set(kDay, "invite", 8, 1, "", "");
  board.Set(kDay, "invite", 7, 2, "", "");
  EXPECT_EQ(Order(board, kDay - 1, "invite"), (std::vector<std::int64_t>{7}));
  EXPECT_EQ(Order(board, kDay, "invite"), (std::vector<std::int64_t>{7, 8}));
  board.Trim(kDay);
  EXPECT_TRUE(Order(board, kDay - 1, "invite").empty());
  EXPECT_EQ(board.RankOf(kDay, "invite", 8), 2);
}

}  // namespace
}  // namespace server
