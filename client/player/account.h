#pragma once
// The player's device settings: sound and vibration switches, the day of the first and the
// latest save, and the bit set of one-time guides already shown.

#include <cstdint>

#include "client/player/i_savable.h"

class Account : public ISavable {
 public:
  static constexpr const char* kKey = "player_account";

  bool sfx = true;
  bool vib = true;
  int32_t createDate = 0;
  int32_t date = 0;
  int32_t guide = 0;

  // Stamps the first save day once and the latest save day on every later day.
  void RefreshDate();
  void Save() override;
  void Restore() override;
};
