// The small target ("api/online/small"): a free reward the HUD offers once a cooldown has run,
// a fixed number of times a day.
#include "server/rules/game_rules.h"

#include <algorithm>

namespace server {

std::int32_t GameRules::OnlineSmallChance(const PlayerState& state) const {
  const auto allowance = static_cast<std::int32_t>(rules_->onlineSmall.chips.size());
  return std::max(0, allowance - state.onlineSmallToday);
}

std::int32_t GameRules::OnlineSmallNext(const PlayerState& state) const {
  if (OnlineSmallChance(state) <= 0) return 0;
  return rules_->onlineSmall.chips[static_cast<std::size_t>(state.onlineSmallToday)];
}

Outcome GameRules::OnlineSmallClaim(PlayerState& state, std::int64_t now) const {
  if (OnlineSmallChance(state) <= 0) return Outcome::Refuse(codes::kNothingToClaim, "no small target left today");
  // The HUD waits out the same cooldown from the answer's server time; a claim sooner than
  // that is not due yet.
  if (state.onlineSmallAt > 0 && now - state.onlineSmallAt < rules_->onlineSmall.cooldownSeconds)
    return Outcome::Refuse(codes::kNothingToClaim, "small target not ready yet");
  Outcome outcome;
  outcome.payments.push_back({"online_small", OnlineSmallNext(state)});
  ++state.onlineSmallToday;
  state.onlineSmallAt = now;
  return outcome;
}

}  // namespace server
