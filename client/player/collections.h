#pragma once
// The local tally of collection pieces per collection type code. Codes run from 1003 to 1104
// and all differ modulo 1000, so an entry keys on the code modulo 1000. No day rule applies.

#include <cstdint>

#include "client/player/base_counts.h"
#include "client/player/i_savable.h"

class Collections : public BaseCounts, public ISavable {
 public:
  static constexpr const char* kKey = "collections";

  void IncreaseCollection(int32_t type);
  int32_t GetCollectionCount(int32_t type) const;
  // Adds `n` (negative to spend), never going below 0.
  void AddCollectionCount(int32_t type, int32_t n);
  void SetCollectionCount(int32_t type, int32_t n);

  void Save() override;
  void Restore() override;

 private:
  static int32_t IdOf(int32_t type);
};
