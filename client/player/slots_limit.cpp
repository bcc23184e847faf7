/*
 * Keeps the counts as one stored JSON object whose members the base class writes and reads back.
 */
#include "client/player/slots_limit.h"

void SlotsLimit::Save() {
  SavedRecord::Json object = SavedRecord::Json::object();
  WriteDateLimit(object);
  SavedRecord::Write(kKey, object);
}

void SlotsLimit::Restore() {
  SavedRecord::Read(kKey, [this](const std::string& key, const SavedRecord::Json& value) {
    return ReadDateLimitMember(key, value);
  });
}
