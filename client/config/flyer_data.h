// One flyer path of the generator's pool: which model flies, where its trigger waits, and the
// path it flies relative to the camera at the moment it appears.
#pragma once

#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

#include "client/config/base_config.h"

enum class FlyWay : std::int32_t {
  Straight = 0,
  Curve = 1,   // quadratic curve through `controlled`
  Rotate = 2,  // rotation about `axis` through `controlled`
};

class FlyerData : public BaseAssetsConfig {
 public:
  // The server's order value that picks this path.
  std::int32_t id = 0;
  // The flyer model (FlyerModelConfig id).
  std::int32_t flyerId = 0;
  // Depth of the trigger from the start of its section (sections are 10 deep).
  float location = 0;
  float scale = 1;
  // 0 straight, 1 curve, 2 rotation; any other value flies straight.
  std::int32_t flyWay = 0;
  // Path start and end, offsets from the camera position at spawn time.
  glm::vec3 created{0};
  glm::vec3 destroyed{0};
  // Seconds the whole path takes at normal speed.
  float time = 1;
  // Factor on the flyer's clock while it holds the camera slow.
  float decelerationRatio = 1;
  // Control point (curve) or rotation centre (rotation), same frame as `created`.
  glm::vec3 controlled{0};
  glm::vec3 axis{0};
  // Total rotation in degrees and total drift against `axis` over the whole path (rotation).
  float angular = 0;
  float axisDisplacement = 0;
  // 1-based index of the server order this flyer stands for; set by the generator.
  std::int32_t position = 0;

  std::shared_ptr<FlyerData> Clone() const { return std::make_shared<FlyerData>(*this); }
};

using FlyerDataPtr = std::shared_ptr<FlyerData>;
