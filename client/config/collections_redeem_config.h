// Collection sets: owning every item of a set (in its counts) earns its prize.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/config/base_config.h"
#include "client/config/collection_type.h"
#include "client/config/player_counters.h"
#include "client/config/reward_config.h"

struct CollectionsRedeemItem {
  CollectionType collectionType = CollectionType::None;
  std::int32_t count = 0;
};

struct CollectionsRedeemData {
  std::vector<CollectionsRedeemItem> items;
  RewardConfigPtr rewardConfig;
};

class CollectionsRedeemConfig : public BaseAssetsConfig {
 public:
  std::vector<CollectionsRedeemData> configs;

  // How many sets the player owns completely; a set without items never counts.
  std::int32_t GetCollectionsReachCount(PlayerCounters& counters) const;
  std::int32_t GetCollectionsReachCount() const { return GetCollectionsReachCount(PlayerCounters::Current()); }
};

using CollectionsRedeemConfigPtr = std::shared_ptr<CollectionsRedeemConfig>;
