// Slicing config of a fixity model: which item it is and whether the camera waits for it.
#pragma once

#include <cstdint>

#include "client/config/reward_config.h"

class FixityConfig : public RewardConfig {
 public:
  std::int32_t id = 0;
  // The camera stops in front of this fixity until it is cut.
  bool stop = false;
};
