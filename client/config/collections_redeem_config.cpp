/*
 * Counts the sets in which the player holds at least the required count of each item; needing 3
 * and holding 2 ends that set's check at once.
 */
#include "client/config/collections_redeem_config.h"

std::int32_t CollectionsRedeemConfig::GetCollectionsReachCount(PlayerCounters& counters) const {
  std::int32_t reached = 0;
  for (const CollectionsRedeemData& set : configs) {
    if (set.items.empty()) continue;
    bool owned = true;
    for (const CollectionsRedeemItem& item : set.items) {
      if (item.count > counters.GetCollectionCount(static_cast<std::int32_t>(item.collectionType))) {
        owned = false;
        break;
      }
    }
    if (owned) ++reached;
  }
  return reached;
}
