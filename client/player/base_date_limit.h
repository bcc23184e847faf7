#pragma once
// BaseDateLimit: counters that belong to one day. They empty themselves on the first read or
// increase of a later day (not at midnight); a clock set back keeps them.

#include <cstdint>

#include "client/player/base_counts.h"
#include "client/player/i_savable.h"

class BaseDateLimit : public BaseCounts, public ISavable {
 public:
  // Day number (yyyyMMdd) the counts belong to; 0 before the first count.
  int32_t date = 0;

  int32_t GetCount(int32_t id);
  void IncreaseCount(int32_t id);
  void ResetCounts();
  // Moves to today, emptying the counts, when today is later than `date`; true when it did.
  bool RefreshDate();

 protected:
  // Reads "counts" and "date"; false on a member that does not fit, true for others.
  bool ReadDateLimitMember(const std::string& key, const SavedRecord::Json& value);
  void WriteDateLimit(SavedRecord::Json& object) const;
};
