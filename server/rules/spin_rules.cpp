// The lucky wheel ("api/spin/play") and the streak check-in it fills ("api/custom_sign/*").
// The wheel's outcome is drawn one spin ahead, so the panel can aim at it: every answer names
// the next spin's order and whether it pays double. A spin takes one of the day's spins and
// a video and pays the item of its order by the video's worth, the amount the panel shows.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <cmath>
#include <string>

#include "server/rules/game_rules.h"

namespace server {

std::int32_t GameRules::SpinsLeft(const PlayerState& state) const {
  const auto& spin = rules_->config->spin;
  return std::max(0, (spin ? spin->daily_life : 0) - state.spinsToday);
}

std::int32_t GameRules::SpinOrder(const PlayerState& state) const {
  return state.spinOrder > 0 ? state.spinOrder : rules_->spin.firstOrder;
}

std::int32_t GameRules::SpinChips(const PlayerState& state, std::int32_t order, bool doubled, float worth) const {
  if (order == rules_->spin.noRewardOrder) return 0;
  const auto& spin = rules_->config->spin;
  float amount = 0;
  if (spin && spin->items) {
    for (const auto& item : *spin->items) {
      if (item && item->order == std::to_string(order)) {
        amount = item->amount;
        break;
      }
    }
  }
  auto ad2chips = rules_->ad2chips.find(Group(state, "ad2chips"));
  const bool byWorth = ad2chips != rules_->ad2chips.end() && ad2chips->second && ad2chips->second->ad_level != 0;
  const double w = byWorth ? static_cast<double>(worth) : 0.0;
  const double c = std::ceil((doubled ? 2.0 : 1.0) * (w * amount * 10000.0));
  const auto& limit = rules_->config->chips_limit->rpf_normal;
  return static_cast<std::int32_t>(std::min<double>(limit->max, std::max<double>(limit->min, c)));
}

Outcome GameRules::SpinPlay(PlayerState& state, float worth, std::mt19937_64& rng) const {
  if (SpinsLeft(state) <= 0) return Outcome::Refuse(codes::kNothingToClaim, "no spins left today");
  const std::int32_t order = SpinOrder(state);
  const std::int32_t chips = SpinChips(state, order, state.spinDoubled == 1, worth);
  if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  ++state.spinsToday;
  ++state.spinsTotal;
  // The next spin's outcome, so the wheel can aim at it before its answer.
  const auto& weights = rules_->spin.weights;
  std::discrete_distribution<std::int32_t> pick(weights.begin(), weights.end());
  state.spinOrder = pick(rng) + 1;
  state.spinDoubled = std::bernoulli_distribution(rules_->spin.doubledShare)(rng) ? 1 : 0;
  // The streak counts the day once its spins are done.
  if (state.spinsToday >= rules_->customSign.spinsPerDay && state.customSignLastDay != state.day) {
    ++state.customSignDays;
    state.customSignLastDay = state.day;
  }
  Outcome outcome;
  outcome.payments.push_back({"spin", chips});
  return outcome;
}

std::int32_t GameRules::CustomSignSpinsNeeded(const PlayerState& state) const {
  if (state.customSignLastDay == state.day) return 0;
  return std::max(0, rules_->customSign.spinsPerDay - state.spinsToday);
}

Outcome GameRules::CustomSignApply(PlayerState& state, std::int32_t order) const {
  const auto& milestones = rules_->customSign.milestones;
  if (order < 1 || order > static_cast<std::int32_t>(milestones.size()))
    return Outcome::Refuse(codes::kBadParameter, "no such milestone");
  const auto& milestone = milestones[static_cast<std::size_t>(order - 1)];
  if (std::find(state.customSignClaimed.begin(), state.customSignClaimed.end(), order) != state.customSignClaimed.end())
    return Outcome::Refuse(codes::kNothingToClaim, "milestone claimed already");
  if (state.customSignDays < milestone.dayCount) return Outcome::Refuse(codes::kNothingToClaim, "milestone not reached");
  state.customSignClaimed.push_back(order);
  Outcome outcome;
  // The validated yuan text, in balance units.
  outcome.payments.push_back({"custom_sign", std::llround(std::strtod(milestone.cash.c_str(), nullptr) * 10000)});
  return outcome;
}

}  // namespace server
