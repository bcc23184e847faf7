// A level: its road sections in road order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/config/base_config.h"
#include "client/config/subsection_config.h"

class LevelConfig : public BaseConfig {
 public:
  // -1 for a generated level.
  std::int32_t id = -1;
  // Flyer sections + 2 for a generated level; nothing reads it.
  std::int32_t length = 0;
  // Hand-made section identifiers, used only when `subsectionConfigs` is empty.
  std::vector<std::int32_t> subsections;
  std::vector<SubsectionConfigPtr> subsectionConfigs;
};

using LevelConfigPtr = std::shared_ptr<LevelConfig>;
