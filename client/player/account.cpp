/*
 * Writes the device settings as one object and reads them back member by member; the save days are
 * brought up to date just before writing, so that loading alone never moves them.
 */
#include "client/player/account.h"

#include "client/player/saved_record.h"
#include "client/util/time_utils.h"

void Account::RefreshDate() {
  const int32_t today = TimeUtils::GetTodayDateInt();
  // Zero marks an account that has not been saved yet. If the clock is set back, neither day
  // changes.
  if (createDate == 0) {
    createDate = today;
    date = today;
  } else if (date < today) {
    date = today;
  }
}

void Account::Save() {
  RefreshDate();
  SavedRecord::Json object = SavedRecord::Json::object();
  object["sfx"] = sfx;
  object["vib"] = vib;
  object["createDate"] = createDate;
  object["date"] = date;
  object["guide"] = guide;
  SavedRecord::Write(kKey, object);
}

void Account::Restore() {
  SavedRecord::Read(kKey, [this](const std::string& key, const SavedRecord::Json& value) {
    if (key == "sfx") return SavedRecord::ReadBool(value, sfx);
    if (key == "vib") return SavedRecord::ReadBool(value, vib);
    if (key == "createDate") return SavedRecord::ReadInt(value, createDate);
    if (key == "date") return SavedRecord::ReadInt(value, date);
    if (key == "guide") return SavedRecord::ReadInt(value, guide);
    return true;
  });
}
