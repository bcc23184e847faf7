// The level generator's pools and the generator itself.
//
// The game server decides what a level holds (flyer orders and fixity orders, each the `id` of
// a path or placement in these pools); the generator lays them out: two flyer slots per road
// section (depths 3 and 8), the remaining fixity orders on randomly chosen sections (depth 8),
// a random ordinary road per section, and the closing section last. Every placed record is a
// copy; the pools themselves never change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/config/base_config.h"
#include "client/config/fixity_data.h"
#include "client/config/flyer_data.h"
#include "client/config/level_config.h"
#include "client/config/subsection_config.h"
#include "client/net/wire/player_records.h"

class RandomConfig : public BaseAssetsConfig {
 public:
  std::vector<FlyerDataPtr> flyers;
  std::vector<FixityDataPtr> fixities;

  // Depths of the two flyer slots and of a fixity from the start of their section.
  static constexpr float kSlotALocation = 3;
  static constexpr float kSlotBLocation = 8;
  static constexpr float kFixityLocation = 8;
  // The closing section's road; ordinary roads are drawn from [2, 5).
  static constexpr std::int32_t kClosingRoadId = 1;

  // The level of a server level record; nothing (and the error logged) without flyer orders.
  LevelConfigPtr GenerateLevelConfig(const Game& game) const;
  LevelConfigPtr GenerateLevelConfig(const std::shared_ptr<const Game>& game) const;

  // One flyer section: order `a` (index `ia`) in slot A, order `b` (index `ib`) in slot B; an
  // order that finds no path leaves its slot empty.
  SubsectionConfigPtr GenerateSubsectionConfig(std::int32_t a, std::int32_t ia, std::int32_t b,
                                               std::int32_t ib) const;
  // Replaces the section's fixity list with the placement of `value` (empty when none).
  void GenerateFixityData(SubsectionConfig& section, std::int32_t value, std::int32_t index) const;

  // A copy of the first pool record with this id; nothing for 0, negatives and unknown ids.
  FlyerDataPtr GetFlyerData(std::int32_t value) const;
  FixityDataPtr GetFixityData(std::int32_t value) const;
};

using RandomConfigPtr = std::shared_ptr<RandomConfig>;
