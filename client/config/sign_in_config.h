// Sign-in tables as authored; the daily sign-in itself is driven by the server's records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/config/base_config.h"
#include "client/config/reward_config.h"

// One reward per sign-in day.
class SignInConfig : public BaseAssetsConfig {
 public:
  std::vector<RewardConfigPtr> configs;
};

using SignInConfigPtr = std::shared_ptr<SignInConfig>;
