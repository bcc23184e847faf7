/*
 * Turns cut counts into nested JSON objects with decimal text keys and reads such text back.
 * Reading is all or nothing: one bad key, inner value or count discards the whole result.
 */
#include "client/net/wire/level_report.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "client/net/wire/json_lenient.h"

namespace wire {

std::string LevelReport::ToText(const LevelCuts& cuts) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& [position, items] : cuts) {
    // Fill this entry before adding the next position: ordered_json keeps members in a vector, so
    // a later insertion may move them.
    auto& inner = json[std::to_string(position)];
    inner = nlohmann::ordered_json::object();
    for (const auto& [item, count] : items) inner[std::to_string(item)] = count;
  }
  return json.dump();
}

std::optional<LevelCuts> LevelReport::FromText(std::string_view text) {
  const auto json = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  const auto key = [](const std::string& text) -> std::optional<int32_t> {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole key must be a number that fits int32_t, so "12x", "+1" and an empty key are
    // refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
  };
  LevelCuts cuts;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const auto position = key(it.key());
    if (!position || !it->is_object()) return std::nullopt;
    // Keys "1" and "01" both read as 1 and share this entry; an item id repeated that way keeps
    // the later count.
    ItemCuts& items = cuts[*position];
    for (auto item = it->begin(); item != it->end(); ++item) {
      const auto id = key(item.key());
      if (!id || !item->is_number_integer()) return std::nullopt;
      // An integer above INT64_MAX turns negative here and so fails the range test below.
      const auto count = item->get<int64_t>();
      if (count < 0 || count > INT32_MAX) return std::nullopt;
      items[*id] = static_cast<int32_t>(count);
    }
  }
  return cuts;
}

}  // namespace wire
