#pragma once
// The cut statistics sent with a level report: position -> (item id -> times cut), written
// as JSON text such as {"1":{"1009":2,"1002":1},"2":{"1010":1}}. Positions and item ids keep
// the order in which they were first added, which is the order the server reads them in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/ordered_map.hpp>

namespace wire {

using ItemCuts = nlohmann::ordered_map<int32_t, int32_t>;
using LevelCuts = nlohmann::ordered_map<int32_t, ItemCuts>;

class LevelReport {
 public:
  static std::string ToText(const LevelCuts& cuts);
  // Server side: reads the text back; nothing when it is not such a map.
  static std::optional<LevelCuts> FromText(std::string_view text);
};

}  // namespace wire
