// The blind box ("api/custom_mystery/*"): a few openings a day, each after a video. How many of
// the three boxes win is drawn one opening ahead, so the panel can show it; the prize follows
// the video's worth by that count's table, computed as the panel computes it.
#include <cmath>
#include <random>

#include "server/rules/game_rules.h"

namespace server {

std::int32_t GameRules::MysteryLeft(const PlayerState& state) const {
  return std::max(0, rules_->mystery.dailyOpenings - state.mystery.openedToday);
}

std::int32_t GameRules::MysteryPrize(const PlayerState& state, std::int32_t boxes, float worth) const {
  auto table = rules_->mystery.ad2chips.find(std::to_string(boxes));
  if (table == rules_->mystery.ad2chips.end() || !table->second.options) return 0;
  auto ad2chips = rules_->ad2chips.find(Group(state, "ad2chips"));
  const bool byWorth = ad2chips != rules_->ad2chips.end() && ad2chips->second && ad2chips->second->ad_level != 0;
  const double w = byWorth ? static_cast<double>(worth) : 0.0;
  const std::string& op = table->second.operation;
  for (const auto& pair : *table->second.options) {
    if (pair.size() != 2) continue;
    const double threshold = pair[0];
    const bool holds = op == ">" ? w > threshold : op == ">=" ? w >= threshold : op == "<" ? w < threshold
                                                                              : op == "<=" && w <= threshold;
    if (holds) return static_cast<std::int32_t>(std::ceil(static_cast<float>(w * 10000 * pair[1])));
  }
  return 0;
}

std::int64_t GameRules::MysteryPoolShare(std::int32_t boxes) const {
  if (boxes != 3) return 0;
  return static_cast<std::int64_t>(std::floor(rules_->mystery.pool * rules_->mystery.poolPercent / 100));
}

std::int32_t GameRules::MysteryNext(PlayerState& state, std::mt19937_64& rng) const {
  if (state.mystery.next == 0) {
    const auto& weights = rules_->mystery.weights;
    state.mystery.next = std::discrete_distribution<std::int32_t>(weights.begin(), weights.end())(rng) + 1;
  }
  return state.mystery.next;
}

Outcome GameRules::MysteryOpen(PlayerState& state, float worth, std::mt19937_64& rng, std::int32_t& boxes) const {
  if (MysteryLeft(state) <= 0) return Outcome::Refuse(codes::kNothingToClaim, "no openings left today");
  boxes = MysteryNext(state, rng);
  const std::int32_t chips = MysteryPrize(state, boxes, worth);
  if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  ++state.mystery.openedToday;
  state.mystery.next = 0;
  MysteryNext(state, rng);
  Outcome outcome;
  outcome.payments.push_back({"mystery", chips});
  if (const std::int64_t share = MysteryPoolShare(boxes); share > 0) outcome.payments.push_back({"mystery_pool", share});
  return outcome;
}

}  // namespace server
