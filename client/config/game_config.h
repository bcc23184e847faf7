// The global tuning record: camera speeds, the reach of flyers and fixities, and the money
// thresholds that pick a weight column in the slot odds.
#pragma once

#include <array>
#include <cstdint>

#include "client/config/base_config.h"

// The eight money bands, named after their weight columns.
enum class MoneyBand { ten, ten_40, forty_60, sixty_70, seventy_80, eighty_90, ninety_95, ninetyfive };

// One 32-bit weight per money band, as the weighted tables carry them.
struct BandWeights {
  std::int32_t ten = 0;
  std::int32_t ten_40 = 0;
  std::int32_t forty_60 = 0;
  std::int32_t sixty_70 = 0;
  std::int32_t seventy_80 = 0;
  std::int32_t eighty_90 = 0;
  std::int32_t ninety_95 = 0;
  std::int32_t ninetyfive = 0;

  std::int32_t Of(MoneyBand band) const;
};

class GameConfig : public BaseAssetsConfig {
 public:
  // Camera speed along the road, and while a flyer is close (units per second).
  float cameraNormalV = 2.0f;
  float cameraSlowlyV = 0.2f;
  // Depth ahead of the camera within which a flyer slows the camera and can be cut.
  float flyerSlowlyDis = 1.6f;
  // Depth ahead of the camera within which a fixity or the boss triggers and can be cut.
  float fixitySlowlyDis = 1.2f;

  // Authored, read by nothing.
  std::int32_t dayLevelLimit = 0;
  float cashLimit = 0;
  std::int32_t inter11_40 = 0;
  std::int32_t inter40_ = 0;
  std::int32_t dayFailedInterLimit = 0;
  std::int32_t dayPauseInterLimit = 0;
  std::int32_t interPause = 0;

  // Ascending money thresholds of the eight bands.
  std::int32_t limit1 = 0, limit2 = 0, limit3 = 0, limit4 = 0, limit5 = 0, limit6 = 0, limit7 = 0;

  // The first band whose threshold `money` is below; the last band when it is above them all.
  MoneyBand GetMoneyBand(float money) const;
};
