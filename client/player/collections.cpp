/*
 * Maps a collection type code to a counter identifier, changes the counter through the base class
 * and saves the whole tally after each change. A code below 1000 becomes -1, which the base class
 * reads as 0 and ignores on writing.
 */
#include "client/player/collections.h"

#include <limits>

// Codes below 1000 are not collection types; they map to no identifier.
int32_t Collections::IdOf(int32_t type) { return type >= 1000 ? type % 1000 : -1; }

void Collections::IncreaseCollection(int32_t type) {
  IncreaseCount(IdOf(type));
  Save();
}

int32_t Collections::GetCollectionCount(int32_t type) const { return GetCount(IdOf(type)); }

void Collections::AddCollectionCount(int32_t type, int32_t n) {
  // The 64-bit sum cannot overflow before it is capped. SetCount does the lower clamp: 3 pieces
  // with n = -5 give -2, stored as 0.
  const int64_t sum = int64_t{GetCollectionCount(type)} + n;
  SetCount(IdOf(type), static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max())));
  Save();
}

void Collections::SetCollectionCount(int32_t type, int32_t n) {
  SetCount(IdOf(type), n);
  Save();
}

void Collections::Save() {
  SavedRecord::Json object = SavedRecord::Json::object();
  WriteCounts(object);
  SavedRecord::Write(kKey, object);
}

void Collections::Restore() {
  SavedRecord::Read(kKey, [this](const std::string& key, const SavedRecord::Json& value) {
    if (key == "counts") return SavedRecord::ReadIntList(value, counts);
    return true;
  });
}
