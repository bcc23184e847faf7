// One road section of a level: its road model and what stands and flies on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "client/config/base_config.h"
#include "client/config/fixity_data.h"
#include "client/config/flyer_data.h"

class SubsectionConfig : public BaseConfig {
 public:
  // -1 for a generated section.
  std::int32_t id = -1;
  // The road model (RoadModelConfig id).
  std::int32_t roadId = 0;
  // Either list may be absent (the closing section has neither).
  std::optional<std::vector<FlyerDataPtr>> flyers;
  std::optional<std::vector<FixityDataPtr>> fixities;
};

using SubsectionConfigPtr = std::shared_ptr<SubsectionConfig>;
