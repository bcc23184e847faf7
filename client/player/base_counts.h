#pragma once
// BaseCounts: small counters packed one per list entry, entry = identifier + 1000 x count, so
// the saved list stays a plain array of numbers. Identifiers are 0 to 999; entries keep the
// order in which their identifiers were first counted.

#include <cstdint>
#include <optional>
#include <vector>

#include "client/player/saved_record.h"

class BaseCounts {
 public:
  virtual ~BaseCounts() = default;

  // A missing list counts as empty.
  std::optional<std::vector<int32_t>> counts;

  static int32_t ComputeId(int32_t entry) { return entry % 1000; }
  static int32_t ComputeCount(int32_t entry) { return entry / 1000; }
  static int32_t CompoundSaved(int32_t id, int32_t count) { return id + count * 1000; }

  // 0 for an identifier never counted (or outside 0 to 999).
  int32_t GetCount(int32_t id) const;
  // Identifiers outside 0 to 999 would corrupt the packing and are ignored.
  void IncreaseCount(int32_t id);
  // Counts below 0 are stored as 0.
  void SetCount(int32_t id, int32_t count);
  void ResetCounts();

 protected:
  void WriteCounts(SavedRecord::Json& object) const;

 private:
  std::vector<int32_t>::iterator Find(int32_t id);
};
