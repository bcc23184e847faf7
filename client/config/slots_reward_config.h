#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/config/base_config.h"
#include "client/config/game_config.h"
#include "client/config/player_counters.h"
#include "client/config/reward_config.h"
#include "client/config/slots_config.h"
#include "engine/ui/sprite.h"

class SlotsRewardConfig : public BaseAssetsConfig {
 public:
  // The fixed prizes of the player's first spins, in order.
  std::vector<RewardConfigPtr> baseConfigs;
  // The weighted prizes after them.
  std::vector<SlotsConfigPtr> configs;

  // The next slot prize as a new plain RewardConfig, counting the spin (and the day's win of a
  // limited entry) in `counters`. Null when the table has no prize at all.
  RewardConfigPtr GetNextSlotsRewardConfig(const GameConfig& game, PlayerCounters& counters) const;
  // The same with the catalogue's tuning and the registered counters.
  RewardConfigPtr GetNextSlotsRewardConfig() const;
};

// The reel picture of one prize.
struct SlotsRewardSpriteConfig {
  RewardConfig config;
  engine::SpriteRef sprite;
};

using SlotsRewardConfigPtr = std::shared_ptr<SlotsRewardConfig>;
