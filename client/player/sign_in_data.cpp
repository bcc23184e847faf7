/*
 * Runs a sign-in cycle of 30 days with two bit sets for signed days and claimed boxes.
 * RefreshMonth moves the fields on to the current cycle and leaves saving the record to its
 * caller. The non-const queries refresh first through RefreshAndSave, while the const ones read
 * the fields as they stand.
 */
#include "client/player/sign_in_data.h"

#include <string>

#include "client/player/saved_record.h"
#include "client/util/time_utils.h"
#include "engine/storage/key_value_store.h"

namespace {

constexpr int32_t kCycleDays = 30;

// Bit 31 is the sign bit of int32_t and stays out of use. A bit out of range reads as unset and is
// ignored when written.
bool ValidBit(int32_t bit) { return bit >= 0 && bit < 31; }
bool TestBit(int32_t set, int32_t bit) { return ValidBit(bit) && (set >> bit & 1) != 0; }
int32_t WithBit(int32_t set, int32_t bit) { return ValidBit(bit) ? set | (1 << bit) : set; }

}  // namespace

int32_t SignInData::BoxThreshold(int32_t i) {
  switch (i) {
    case 1: return 7;
    case 2: return 14;
    case 3: return 21;
    case 4: return 30;
    // Any count from 0 up reaches -1, so a caller must keep i within 1 to 4, as CanClaimBox does.
    default: return -1;
  }
}

bool SignInData::RefreshMonth() {
  const int32_t today = TimeUtils::GetTodayDateInt();
  const bool started = first == 0;
  if (started) {
    first = today;
  } else if (first > today) {
    return false;
  }
  if (date > today) return started;
  // Days 0 to 29 belong to the cycle. A player who returns on day 45 starts the next one that day,
  // not back on day 30.
  if (TimeUtils::IntervalOfDateInt(first, today) < kCycleDays) return false;
  auto& store = engine::KeyValueStore::Instance();
  // Archived before the fields are cleared and before month moves on; later, zeros would be stored
  // under the next cycle's number.
  store.SetInt("sign_in_record_" + std::to_string(month), record);
  store.SetInt("sign_in_first_" + std::to_string(month), first);
  times = 0;
  box = 0;
  first = today;
  record = 0;
  ++month;
  return true;
}

bool SignInData::Sign() {
  RefreshMonth();
  const int32_t today = TimeUtils::GetTodayDateInt();
  if (date >= today) {
    // The refresh above may have changed the cycle even though nothing is signed now.
    Save();
    return false;
  }
  ++times;
  date = today;
  const int32_t day = TimeUtils::IntervalOfDateInt(first, today);
  RefreshMonth();
  // Three days after the cycle began, day is 3 and bit 3 (value 8) is set.
  record = WithBit(record, day % kCycleDays);
  Save();
  return true;
}

bool SignInData::IsSignToday() const { return date >= TimeUtils::GetTodayDateInt(); }

void SignInData::RefreshAndSave() {
  if (RefreshMonth()) Save();
}

bool SignInData::IsSignOfDay(int32_t day) {
  RefreshAndSave();
  return TestBit(record, day);
}

// Marks a cycle day without touching times or date, so it brings no box nearer and does not count
// as today's sign-in.
void SignInData::SetRecord(int32_t day) {
  RefreshMonth();
  record = WithBit(record, day);
  Save();
}

int32_t SignInData::GetMonth() {
  RefreshAndSave();
  return month;
}

int32_t SignInData::GetSignTimes() {
  RefreshAndSave();
  return times;
}

int32_t SignInData::GetFirstSignDay() {
  RefreshAndSave();
  return first;
}

int32_t SignInData::GetRangeDaysFromFrist() {
  RefreshAndSave();
  const int32_t today = TimeUtils::GetTodayDateInt();
  if (today < first || today < date) return -1;
  return TimeUtils::IntervalOfDateInt(first, today);
}

bool SignInData::CanClaimBox() const {
  for (int32_t i = 1; i <= 4; ++i) {
    if (times >= BoxThreshold(i) && !TestBit(box, i)) return true;
  }
  return false;
}

void SignInData::ClaimBox(int32_t i) {
  box = WithBit(box, i);
  Save();
}

bool SignInData::IsBoxClaimed(int32_t i) const { return TestBit(box, i); }

void SignInData::ClaimBoxFirst(int32_t i) {
  boxFirst = WithBit(boxFirst, i);
  Save();
}

bool SignInData::IsBoxFirstClaimed(int32_t i) const { return TestBit(boxFirst, i); }

void SignInData::ResetSign() {
  // Unlike the end of a cycle, this also forgets boxFirst and archives nothing.
  times = box = boxFirst = first = record = date = 0;
  month = 1;
  Save();
}

void SignInData::ResetBox() {
  box = 0;
  Save();
}

void SignInData::Save() {
  SavedRecord::Json object = SavedRecord::Json::object();
  object["first"] = first;
  object["record"] = record;
  object["date"] = date;
  object["month"] = month;
  object["times"] = times;
  object["box"] = box;
  object["boxFirst"] = boxFirst;
  SavedRecord::Write(kKey, object);
}

void SignInData::Restore() {
  SavedRecord::Read(kKey, [this](const std::string& key, const SavedRecord::Json& value) {
    if (key == "first") return SavedRecord::ReadInt(value, first);
    if (key == "record") return SavedRecord::ReadInt(value, record);
    if (key == "date") return SavedRecord::ReadInt(value, date);
    if (key == "month") return SavedRecord::ReadInt(value, month);
    if (key == "times") return SavedRecord::ReadInt(value, times);
    if (key == "box") return SavedRecord::ReadInt(value, box);
    if (key == "boxFirst") return SavedRecord::ReadInt(value, boxFirst);
    return true;
  });
  // Ends a cycle that ran out while the game was closed.
  RefreshAndSave();
}
