/*
 * Wraps the plain counters with a day check before each read or increase and a save after a
 * change, using the derived class's Save.
 */
#include "client/player/base_date_limit.h"

#include "client/util/time_utils.h"

bool BaseDateLimit::RefreshDate() {
  const int32_t today = TimeUtils::GetTodayDateInt();
  if (date >= today) return false;
  date = today;
  // The base version is called because the one in this class would also save; GetCount and
  // IncreaseCount save once themselves, after the day has moved.
  BaseCounts::ResetCounts();
  return true;
}

int32_t BaseDateLimit::GetCount(int32_t id) {
  if (RefreshDate()) Save();
  return BaseCounts::GetCount(id);
}

void BaseDateLimit::IncreaseCount(int32_t id) {
  RefreshDate();
  BaseCounts::IncreaseCount(id);
  Save();
}

void BaseDateLimit::ResetCounts() {
  BaseCounts::ResetCounts();
  Save();
}

bool BaseDateLimit::ReadDateLimitMember(const std::string& key, const SavedRecord::Json& value) {
  if (key == "counts") return SavedRecord::ReadIntList(value, counts);
  if (key == "date") return SavedRecord::ReadInt(value, date);
  return true;
}

void BaseDateLimit::WriteDateLimit(SavedRecord::Json& object) const {
  WriteCounts(object);
  object["date"] = date;
}
