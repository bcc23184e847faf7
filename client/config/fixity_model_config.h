#pragma once

#include <cstdint>
#include <string>

#include "client/config/base_config.h"
#include "client/config/model_description.h"

// A fixity model (single fixity, fixity group or the boss) by identifier; FixityData.fixityId
// names it.
class FixityModelConfig : public BaseConfig {
 public:
  std::int32_t id = 0;
  ModelDescriptionPtr model;
  std::string modelPath;  // below assets/models
};
