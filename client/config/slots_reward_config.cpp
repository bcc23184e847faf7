/*
 * Picks the next slot prize in two stages: the spin count indexes the fixed prizes until they run
 * out, then a weighted draw for the player's money band takes over.
 */
#include "client/config/slots_reward_config.h"

#include "client/config/config_manager.h"
#include "engine/core/random_tool.h"

RewardConfigPtr SlotsRewardConfig::GetNextSlotsRewardConfig(const GameConfig& game, PlayerCounters& counters) const {
  const std::int32_t spins = counters.GetSlotsTimes();
  // With three fixed prizes, counts 0, 1 and 2 take them in turn and count 3 goes on to the draw.
  if (spins >= 0 && static_cast<std::size_t>(spins) < baseConfigs.size()) {
    counters.IncreaseSlotsTimes();
    const RewardConfigPtr& fixed = baseConfigs[static_cast<std::size_t>(spins)];
    return fixed ? fixed->Clone() : std::make_shared<RewardConfig>();
  }
  if (configs.empty()) return nullptr;

  const MoneyBand band = game.GetMoneyBand(counters.GetMoney());
  // A null entry, or one at its daily limit, keeps weight 0 instead of being removed, so the drawn
  // index also fits configs.
  std::vector<std::int32_t> weights(configs.size(), 0);
  for (std::size_t i = 0; i < configs.size(); ++i) {
    const SlotsConfigPtr& c = configs[i];
    if (!c) continue;
    const bool eligible = c->limit < 1 || counters.GetTodaySlotsLimit(c->id) < c->limit;
    if (eligible) weights[i] = c->weights.Of(band);
  }
  // With every weight 0 the draw answers the last entry, which then pays even if it is used up.
  const std::int32_t index = RandomTool::RandomWeight(weights);
  const SlotsConfigPtr& drawn = configs[static_cast<std::size_t>(index)];
  if (!drawn) return std::make_shared<RewardConfig>();
  if (drawn->limit > 0) counters.IncreaseTodaySlotsLimit(drawn->id);
  counters.IncreaseSlotsTimes();
  return drawn->Clone();
}

RewardConfigPtr SlotsRewardConfig::GetNextSlotsRewardConfig() const {
  return GetNextSlotsRewardConfig(ConfigManager::GameConfig(), PlayerCounters::Current());
}
