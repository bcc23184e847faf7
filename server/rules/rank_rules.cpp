// The daily rankings ("api/custom_rank/*"): the player's own scores of today and yesterday,
// kept in its state, and the reward a placing earns. Placing players against each other is
// the board's work (server/rank_board.h).
#include "server/rules/game_rules.h"

namespace server {

namespace {

void ShiftRankTo(RankState& rank, std::int32_t day, std::int32_t yesterday) {
  if (rank.day == day) return;
  const bool wasYesterday = rank.day != 0 && rank.day == yesterday;
  rank.yesterdayPoints = wasYesterday ? rank.points : 0;
  rank.yesterdayInvites = wasYesterday ? rank.invites : 0;
  rank.points = 0;
  rank.invites = 0;
  rank.day = day;
}

}  // namespace

void GameRules::ShiftRankDay(PlayerState& state) const { ShiftRankTo(state.rank, state.day, state.yesterday); }

void GameRules::ScoreLevelCleared(PlayerState& state) const {
  ShiftRankDay(state);
  ++state.rank.points;
}

void GameRules::ScoreInvitee(PlayerState& state, std::int64_t now) const {
  // Scored outside the inviter's own requests: its other daily counters wait for its next one.
  ShiftRankTo(state.rank, DayNumber(now), DayNumber(now - 86400));
  ++state.rank.invites;
}

double GameRules::RankReward(const std::string& type, std::int32_t rank) const {
  const auto& table = type == "invite" ? rules_->rank.invite : rules_->rank.point;
  for (const auto& reward : table)
    if (rank >= reward.first && rank <= reward.last) return reward.amount;
  return 0;
}

}  // namespace server
