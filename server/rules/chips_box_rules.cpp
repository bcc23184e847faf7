// The piggy bank ("api/chips_box/claim") and its lottery ("api/chips_box/key", ".../key20").
// The box fills with a share of the red packets cut and is emptied once a day for
// `config.chips_box.rate` of it; the lottery's outcomes are drawn ahead and sent, so the panel
// reveals the ones the server pays.
#include <algorithm>
#include <cmath>
#include <string>

#include "server/rules/game_rules.h"

namespace server {

bool GameRules::ChipsBoxChance(const PlayerState& state) const {
  return state.boxDay != state.day && state.boxChips >= rules_->chipsBox.minChips;
}

void GameRules::FillChipsBox(PlayerState& state, const Outcome& paid) const {
  for (const auto& payment : paid.payments) {
    if (payment.reason == "cut_rp_normal" || payment.reason == "cut_rp_large")
      state.boxChips += std::llround(static_cast<double>(payment.amount) * rules_->chipsBox.fillShare);
  }
}

void GameRules::ChipsBoxTopUp(PlayerState& state, std::mt19937_64& rng) const {
  const auto& weights = rules_->chipsBox.weights;
  std::discrete_distribution<std::int32_t> pick(weights.begin(), weights.end());
  while (static_cast<std::int32_t>(state.boxNext.size()) < rules_->chipsBox.lookahead)
    state.boxNext.push_back(pick(rng) + 1);
}

Outcome GameRules::ChipsBoxClaim(PlayerState& state) const {
  if (!ChipsBoxChance(state)) return Outcome::Refuse(codes::kNothingToClaim, "the piggy bank cannot be emptied now");
  const auto& box = rules_->config->chips_box;
  const double rate = box ? box->rate : 0.9;
  Outcome outcome;
  // The share the panel shows, rounded up.
  outcome.payments.push_back({"chips_box", static_cast<std::int64_t>(std::ceil(rate * static_cast<double>(state.boxChips)))});
  state.boxChips = 0;
  state.boxDay = state.day;
  return outcome;
}

Outcome GameRules::ChipsBoxDraw(PlayerState& state, std::int32_t draws, std::mt19937_64& rng) const {
  if (state.boxKeys < draws) return Outcome::Refuse(codes::kNothingToClaim, "not enough lottery tickets");
  ChipsBoxTopUp(state, rng);
  const std::size_t reveal = static_cast<std::size_t>(draws >= 20 ? draws + 5 : draws);
  std::int64_t chips = 0;
  for (std::size_t i = 0; i < reveal && i < state.boxNext.size(); ++i) {
    for (const auto& reward : *rules_->config->chips_box->key_rewards) {
      // Money rewards pay their amount into the balance.
      if (reward && reward->order == std::to_string(state.boxNext[i]) && reward->type == 1)
        chips += static_cast<std::int64_t>(reward->amount);
    }
  }
  state.boxNext.erase(state.boxNext.begin(), state.boxNext.begin() + static_cast<std::ptrdiff_t>(std::min(reveal, state.boxNext.size())));
  ChipsBoxTopUp(state, rng);
  state.boxKeys -= draws;
  Outcome outcome;
  outcome.payments.push_back({"chips_box_key", chips});
  return outcome;
}

}  // namespace server
