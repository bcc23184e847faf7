// A road model by identifier. Road 1 is the closing section with the finish trigger; 2 to 4
// are the ordinary sections the generator draws from.
#pragma once

#include <cstdint>
#include <string>

#include "client/config/base_config.h"
#include "client/config/model_description.h"

class RoadModelConfig : public BaseConfig {
 public:
  std::int32_t id = 0;
  ModelDescriptionPtr model;
  std::string modelPath;  // below assets/models
};
