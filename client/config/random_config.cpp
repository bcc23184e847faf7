/*
 * Turns a server game record into a level: it first draws which sections will carry fixities, then
 * fills the sections in order and appends the closing one. Pool records are cloned before their
 * position and location are set, so generation leaves the pools as they were. Order indexes count
 * from 0, but the positions written into the records count from 1.
 */
#include "client/config/random_config.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random_tool.h"

LevelConfigPtr RandomConfig::GenerateLevelConfig(const std::shared_ptr<const Game>& game) const {
  // Only a null record is handled here; missing or empty orders are caught by the overload this
  // forwards to.
  if (!game) {
    engine::Log::Error("Server game orders is null");
    return nullptr;
  }
  return GenerateLevelConfig(*game);
}

LevelConfigPtr RandomConfig::GenerateLevelConfig(const Game& game) const {
  if (!game.orders || game.orders->empty()) {
    engine::Log::Error("Server game orders is null");
    return nullptr;
  }
  const std::vector<std::int32_t>& orders = *game.orders;
  const auto n = static_cast<std::int32_t>(orders.size());
  // Two orders share a section, rounded up: 5 orders give 3 sections, the last with nothing in
  // slot B.
  const std::int32_t sections = (n + 1) / 2;

  auto level = std::make_shared<LevelConfig>();
  level->id = -1;
  level->length = sections + 2;

  // Which sections carry the fixity orders still to play: each remaining order marks one
  // free section, all free sections equally likely, until every section is taken.
  static const std::vector<std::int32_t> kNoOrders;
  const std::vector<std::int32_t>& fixityOrders =
      game.fixities && game.fixities->orders ? *game.fixities->orders : kNoOrders;
  const auto fixityCount = static_cast<std::int32_t>(fixityOrders.size());
  // A negative position from the server would index before the list; treat it as none played.
  std::int32_t fixityPosition = game.fixities ? std::max(game.fixities->position, 0) : 0;

  std::vector<bool> marked(static_cast<std::size_t>(sections), false);
  std::int32_t free = sections;
  // Stopping when no section is free keeps the draw below from getting an empty range; orders
  // beyond the number of sections are left out of this level.
  for (std::int32_t j = fixityPosition; j < fixityCount && free > 0; ++j) {
    // The draw counts free sections, not indexes. With four sections, section 1 taken and r = 2,
    // the walk passes 0, skips 1, passes 2 and marks 3.
    std::int32_t r = RandomTool::Get(0, free);
    for (std::int32_t i = 0; i < sections; ++i) {
      if (marked[static_cast<std::size_t>(i)]) continue;
      if (--r < 0) {
        marked[static_cast<std::size_t>(i)] = true;
        break;
      }
    }
    --free;
  }

  for (std::int32_t i = 0; i < sections; ++i) {
    const std::int32_t ia = 2 * i;
    const std::int32_t ib = 2 * i + 1;
    // Orders before game.position become 0, which finds no path, yet their sections are still
    // built so that indexes keep their meaning. With position 3, section 0 has no flyers and
    // section 1 can fill only slot B.
    const std::int32_t a = ia >= game.position ? orders[static_cast<std::size_t>(ia)] : 0;
    const std::int32_t b = ib >= game.position && ib < n ? orders[static_cast<std::size_t>(ib)] : 0;
    SubsectionConfigPtr section = GenerateSubsectionConfig(a, ia, b, ib);
    // The marks are random, but the orders are handed out in list order from front to back, so an
    // earlier fixity order comes in an earlier section.
    if (fixityPosition < fixityCount && marked[static_cast<std::size_t>(i)]) {
      GenerateFixityData(*section, fixityOrders[static_cast<std::size_t>(fixityPosition)], fixityPosition);
      ++fixityPosition;
    }
    level->subsectionConfigs.push_back(std::move(section));
  }

  auto closing = std::make_shared<SubsectionConfig>();
  closing->id = -1;
  closing->roadId = kClosingRoadId;
  level->subsectionConfigs.push_back(std::move(closing));
  return level;
}

SubsectionConfigPtr RandomConfig::GenerateSubsectionConfig(std::int32_t a, std::int32_t ia, std::int32_t b,
                                                           std::int32_t ib) const {
  std::vector<FlyerDataPtr> list;
  if (FlyerDataPtr d = GetFlyerData(a)) {
    d->position = ia + 1;
    d->location = kSlotALocation;
    list.push_back(std::move(d));
  }
  if (FlyerDataPtr d = GetFlyerData(b)) {
    d->position = ib + 1;
    d->location = kSlotBLocation;
    list.push_back(std::move(d));
  }
  auto section = std::make_shared<SubsectionConfig>();
  section->id = -1;
  section->roadId = RandomTool::Get(2, 5);
  section->flyers = std::move(list);
  return section;
}

void RandomConfig::GenerateFixityData(SubsectionConfig& section, std::int32_t value, std::int32_t index) const {
  std::vector<FixityDataPtr> list;
  if (FixityDataPtr d = GetFixityData(value)) {
    d->position = index + 1;
    d->location = kFixityLocation;
    list.push_back(std::move(d));
  }
  section.fixities = std::move(list);
}

FlyerDataPtr RandomConfig::GetFlyerData(std::int32_t value) const {
  if (value <= 0) return nullptr;
  for (const FlyerDataPtr& d : flyers)
    if (d && d->id == value) return d->Clone();
  return nullptr;
}

FixityDataPtr RandomConfig::GetFixityData(std::int32_t value) const {
  if (value <= 0) return nullptr;
  for (const FixityDataPtr& d : fixities)
    if (d && d->id == value) return d->Clone();
  return nullptr;
}
