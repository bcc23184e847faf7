/*
 * Finds a counter by scanning the packed list and changes it in place, so an entry keeps its
 * position. Nothing here saves; that is left to the derived classes.
 */
#include "client/player/base_counts.h"

#include <algorithm>
#include <limits>

namespace {

bool ValidId(int32_t id) { return id >= 0 && id < 1000; }

// The largest count that still packs into a 32-bit entry.
constexpr int32_t kMaxCount = (std::numeric_limits<int32_t>::max() - 999) / 1000;

}  // namespace

// Callers must make sure the list exists first, since counts is dereferenced unchecked.
std::vector<int32_t>::iterator BaseCounts::Find(int32_t id) {
  return std::find_if(counts->begin(), counts->end(), [id](int32_t entry) { return ComputeId(entry) == id; });
}

int32_t BaseCounts::GetCount(int32_t id) const {
  if (!counts || !ValidId(id)) return 0;
  for (const int32_t entry : *counts) {
    if (ComputeId(entry) == id) return ComputeCount(entry);
  }
  return 0;
}

void BaseCounts::IncreaseCount(int32_t id) {
  if (!ValidId(id)) return;
  if (!counts) counts.emplace();
  // Identifier 7 is first stored as 1007; the next increase adds 1000 and gives 2007, count 2 with
  // the identifier untouched.
  const auto it = Find(id);
  if (it == counts->end()) {
    counts->push_back(CompoundSaved(id, 1));
  } else if (ComputeCount(*it) < kMaxCount) {
    *it += 1000;
  }
}

void BaseCounts::SetCount(int32_t id, int32_t count) {
  if (!ValidId(id)) return;
  if (!counts) counts.emplace();
  // The upper bound is 2147482, so even identifier 999 packs to 2147482999, which still fits 32
  // bits.
  const int32_t entry = CompoundSaved(id, std::clamp(count, 0, kMaxCount));
  const auto it = Find(id);
  if (it == counts->end()) {
    counts->push_back(entry);
  } else {
    *it = entry;
  }
}

void BaseCounts::ResetCounts() { counts.emplace(); }

void BaseCounts::WriteCounts(SavedRecord::Json& object) const {
  object["counts"] = counts ? SavedRecord::Json(*counts) : SavedRecord::Json::array();
}
