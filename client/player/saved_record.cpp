/*
 * Moves a record between memory and the key-value store as JSON text. Read hands the stored
 * members to a callback, which can pass each value to one of the readers. A reader changes its
 * output only when the value fits, so a refused member leaves the field as it was.
 */
#include "client/player/saved_record.h"

#include <limits>

#include "engine/storage/key_value_store.h"

void SavedRecord::Write(std::string_view key, const Json& object) {
  const std::string text = object.dump();
  if (text.empty()) return;
  engine::KeyValueStore::Instance().SetString(key, text);
}

bool SavedRecord::Read(std::string_view key,
                       const std::function<bool(const std::string&, const Json&)>& member) {
  auto& store = engine::KeyValueStore::Instance();
  if (!store.HasKey(key)) return false;
  const std::string text = store.GetString(key);
  if (text.empty()) return false;
  const auto json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return false;
  for (auto it = json.begin(); it != json.end(); ++it) {
    // A refusal still ends in true: the result says that an object was found, not that its members
    // were all taken.
    if (!member(it.key(), it.value())) break;
  }
  return true;
}

bool SavedRecord::ReadInt(const Json& value, int32_t& out) {
  if (!value.is_number_integer()) return false;
  const auto wide = value.get<int64_t>();
  // Tested before the signed range, because 18446744073709551615 read as int64_t becomes -1 and
  // would pass below.
  if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    return false;
  }
  if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(wide);
  return true;
}

bool SavedRecord::ReadBool(const Json& value, bool& out) {
  if (!value.is_boolean()) return false;
  out = value.get<bool>();
  return true;
}

bool SavedRecord::ReadIntList(const Json& value, std::optional<std::vector<int32_t>>& out) {
  if (value.is_null()) {
    out.reset();
    return true;
  }
  if (!value.is_array()) return false;
  // Filled aside, so [1, 2, "x"] is refused with out unchanged.
  std::vector<int32_t> list;
  list.reserve(value.size());
  for (const auto& element : value) {
    int32_t entry = 0;
    if (!ReadInt(element, entry)) return false;
    list.push_back(entry);
  }
  out = std::move(list);
  return true;
}
