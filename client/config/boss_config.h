// Slicing config of the boss: a fixity with a life count for the HUD.
#pragma once

#include <cstdint>

#include "client/config/fixity_config.h"

class BossConfig : public FixityConfig {
 public:
  // The boss's life, handed to the HUD when it comes within reach and with every boss cut.
  std::int32_t slashCount = 1;
};
