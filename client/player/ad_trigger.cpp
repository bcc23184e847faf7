/*
 * Keeps the streak of skipped videos beside the day's counts in one saved object; both methods
 * that change the streak save at once, and a new day empties the counts but leaves the streak.
 */
#include "client/player/ad_trigger.h"

#include <limits>

void AdTrigger::IncreaseNoVideo() {
  if (novideo < std::numeric_limits<int32_t>::max()) ++novideo;
  Save();
}

void AdTrigger::ResetNoVideo() {
  novideo = 0;
  Save();
}

void AdTrigger::Save() {
  SavedRecord::Json object = SavedRecord::Json::object();
  WriteDateLimit(object);
  object["novideo"] = novideo;
  SavedRecord::Write(kKey, object);
}

void AdTrigger::Restore() {
  SavedRecord::Read(kKey, [this](const std::string& key, const SavedRecord::Json& value) {
    if (key == "novideo") return SavedRecord::ReadInt(value, novideo);
    return ReadDateLimitMember(key, value);
  });
}
