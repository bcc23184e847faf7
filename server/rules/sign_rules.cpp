// Daily sign-in ("api/sign/sign"): once a server day; the first sign-in ever is free and pays
// the configuration's first-day chips, the next six need a video and pay by its worth within
// the sign-in bounds, and from the eighth on a video pays a normal red packet. The amount is
// the one the panel shows, computed from the state before the claim.
#include <algorithm>
#include <cmath>

#include "server/rules/game_rules.h"

namespace server {

bool GameRules::SignedToday(const PlayerState& state) const { return state.signDay != 0 && state.signDay == state.day; }

std::int32_t GameRules::SignChips(const PlayerState& state, float worth) const {
  const auto& sign = rules_->config->sign;
  if (state.signCount == 0) return sign ? sign->first_day_chips : 0;
  if (state.signCount >= 7) return NormalChips(state, 0);
  // The ad's worth counts only for players whose ad level is not 0.
  auto ad2chips = rules_->ad2chips.find(Group(state, "ad2chips"));
  const bool byWorth = ad2chips != rules_->ad2chips.end() && ad2chips->second && ad2chips->second->ad_level != 0;
  const double w = byWorth ? worth : 0.0;
  const double rate = sign ? sign->ad_rate : 0.0;
  const auto c = static_cast<std::int64_t>(std::ceil(w * rate * 10000));
  return static_cast<std::int32_t>(
      std::max<std::int64_t>(rules_->sign.minChips, std::min<std::int64_t>(rules_->sign.maxChips, c)));
}

Outcome GameRules::SignIn(PlayerState& state, bool ad, float worth) const {
  if (SignedToday(state)) return Outcome::Refuse(codes::kNothingToClaim, "signed in today already");
  if (!ad && state.signCount > 0) return Outcome::Refuse(codes::kNothingToClaim, "this sign-in needs a video");
  const std::int32_t chips = SignChips(state, worth);
  if (ad) {
    if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  }
  const bool inARow = state.signDay != 0 && state.signDay == state.yesterday;
  state.signStreak = inARow ? state.signStreak + 1 : 1;
  state.signDay = state.day;
  ++state.signCount;
  Outcome outcome;
  outcome.payments.push_back({"sign", chips});
  return outcome;
}

}  // namespace server
