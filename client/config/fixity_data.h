// One fixity placement of the generator's pool: which fixity model stands where on its section.
#pragma once

#include <cstdint>
#include <memory>

#include "client/config/base_config.h"

class FixityData : public BaseAssetsConfig {
 public:
  // The server's fixity order value that picks this placement.
  std::int32_t id = 0;
  // The fixity model (FixityModelConfig id).
  std::int32_t fixityId = 0;
  // Depth from the start of its section, and sideways position.
  float location = 0;
  float xOffset = 0;
  // Uniform scale; 0 or less keeps the model's own scale.
  float scale = 0;
  // 1-based index of the server fixity order; set by the generator.
  std::int32_t position = 0;

  std::shared_ptr<FixityData> Clone() const { return std::make_shared<FixityData>(*this); }
};

using FixityDataPtr = std::shared_ptr<FixityData>;
