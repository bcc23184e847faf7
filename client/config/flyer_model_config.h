#pragma once

#include <cstdint>
#include <string>

#include "client/config/base_config.h"
#include "client/config/model_description.h"

// A flyer model (single flyer or flyer group) by identifier; FlyerData.flyerId names it.
class FlyerModelConfig : public BaseConfig {
 public:
  std::int32_t id = 0;
  ModelDescriptionPtr model;
  std::string modelPath;  // below assets/models
};
