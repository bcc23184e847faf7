// One reward: a type code and an amount. The sliceable items' configs derive from it, which is
// why the type is a plain code: a collection item's reward carries its CollectionType code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/config/base_config.h"

enum class RewardType : std::int32_t {
  None = 0,
  Money = 1,
  Chips = 2,
};

class RewardConfig : public BaseConfig {
 public:
  RewardConfig() = default;
  RewardConfig(std::int32_t type, float amount) : rewardType(type), rewardAmount(amount) {}
  RewardConfig(RewardType type, float amount) : rewardType(static_cast<std::int32_t>(type)), rewardAmount(amount) {}

  // A RewardType value, or a CollectionType code (100 or more) for a collection item.
  std::int32_t rewardType = 0;
  // Money in the server's unit, chips as a whole number, collection items as a count.
  float rewardAmount = 0;

  RewardType type() const { return static_cast<RewardType>(rewardType); }
  bool Is(RewardType t) const { return rewardType == static_cast<std::int32_t>(t); }

  // A plain RewardConfig with the same type and amount, also when called on a subclass.
  std::shared_ptr<RewardConfig> Clone() const;
  // Same type and amount; a null `other` is never equal.
  bool Equals(const RewardConfig* other) const;
  // "rewardType=Money rewardAmount0.5"; a collection code shows as its number.
  std::string ToString() const;
};

using RewardConfigPtr = std::shared_ptr<RewardConfig>;
