#pragma once
// Storage of the local saved state: each record is one JSON object text under a fixed key.
//
// Restoring walks the stored object in its own key order and hands each member to the
// record; unknown keys are skipped. The first member that does not fit (wrong type, out of
// range) ends the walk: what was read before it stays, the rest keeps its previous value.
// A text that is not a JSON object leaves the record untouched. Nothing is reported: a damaged
// save must not stop the game.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

class SavedRecord {
 public:
  using Json = nlohmann::ordered_json;

  // Writes the object under `key`, unless its text would be empty.
  static void Write(std::string_view key, const Json& object);
  // Hands each member of the object under `key` to `member` (which answers false on a member
  // that does not fit, ending the walk). False when the key holds no readable object.
  static bool Read(std::string_view key, const std::function<bool(const std::string&, const Json&)>& member);

  // Member readers for Read's callback: true when the value fitted and was stored.
  static bool ReadInt(const Json& value, int32_t& out);
  static bool ReadBool(const Json& value, bool& out);
  // A JSON array of integers; null reads as no list.
  static bool ReadIntList(const Json& value, std::optional<std::vector<int32_t>>& out);
};
