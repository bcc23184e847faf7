/*
 * Sorts a money amount into one of eight bands and picks a band's weight.
 */
#include "client/config/game_config.h"

std::int32_t BandWeights::Of(MoneyBand band) const {
  switch (band) {
    case MoneyBand::ten: return ten;
    case MoneyBand::ten_40: return ten_40;
    case MoneyBand::forty_60: return forty_60;
    case MoneyBand::sixty_70: return sixty_70;
    case MoneyBand::seventy_80: return seventy_80;
    case MoneyBand::eighty_90: return eighty_90;
    case MoneyBand::ninety_95: return ninety_95;
    case MoneyBand::ninetyfive: return ninetyfive;
  }
  return 0;
}

// The index doubles as the enum value, so both orders must match. Limits are exclusive: with
// limit1 = 10 and limit2 = 40, exactly 10 falls in ten_40.
MoneyBand GameConfig::GetMoneyBand(float money) const {
  const std::int32_t limits[] = {limit1, limit2, limit3, limit4, limit5, limit6, limit7};
  for (int i = 0; i < 7; ++i)
    if (money < static_cast<float>(limits[i])) return static_cast<MoneyBand>(i);
  return MoneyBand::ninetyfive;
}
