// Slot machine odds: the fixed first prizes, then weighted prizes per money band.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/config/base_config.h"
#include "client/config/game_config.h"
#include "client/config/reward_config.h"

// One weighted prize; the inherited type and amount are the prize.
class SlotsConfig : public RewardConfig {
 public:
  std::int32_t id = 0;
  // At most this many wins of this entry per day; below 1 = unlimited.
  std::int32_t limit = 0;
  BandWeights weights;
};

using SlotsConfigPtr = std::shared_ptr<SlotsConfig>;
