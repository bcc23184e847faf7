#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/config/base_config.h"
#include "client/config/reward_config.h"

// One prize of a sign-in box: the odds it is shown with and the odds it is drawn with.
class SignInBoxData : public BaseConfig {
 public:
  RewardConfigPtr rewardConfig;
  std::int32_t showWeight = 0;
  std::int32_t realWeight = 0;
};

// The four sign-in boxes.
class SignInBoxConfig : public BaseAssetsConfig {
 public:
  std::vector<SignInBoxData> box1, box2, box3, box4;
};

using SignInBoxConfigPtr = std::shared_ptr<SignInBoxConfig>;
