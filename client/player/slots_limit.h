#pragma once
// Today's count of wins per slot outcome.

#include "client/player/base_date_limit.h"

class SlotsLimit : public BaseDateLimit {
 public:
  static constexpr const char* kKey = "slots_limit";
  void Save() override;
  void Restore() override;
};
