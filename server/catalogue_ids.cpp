/*
 * Loads pool_items.json into the rules: which flyer paths and fixity placements may be drawn, and
 * the items each holds. ApplyCatalogue parses the file, has ReadGroups check and sort each of the
 * two sections, and changes the rules only once both have passed. A failure therefore leaves the
 * rules as they were.
 */
#include "server/catalogue_ids.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace server {

namespace {

bool ReadGroups(const nlohmann::json& root, const char* key,
                wire::OrderedMap<wire::OrderedMap<std::int32_t>>& groups,
                std::vector<std::int32_t>& drawable, std::string* error) {
  auto it = root.find(key);
  if (it == root.end() || !it->is_object()) {
    if (error) *error = std::string("catalogue: pool_items.json has no ") + key;
    return false;
  }
  // Collected in a list first because the JSON object yields its keys in text order, where "10"
  // comes before "2". Sorting by number gives a fixed, numeric order to both outputs.
  std::vector<std::pair<std::int32_t, wire::OrderedMap<std::int32_t>>> sorted;
  for (auto group = it->begin(); group != it->end(); ++group) {
    std::int32_t id = 0;
    try {
      std::size_t used = 0;
      id = std::stoi(group.key(), &used);
      // stoi stops at the first character it can't use, so "12a" reads as 12 with two characters
      // used; the length check rejects it. The throw joins stoi's own failures, no digits or out
      // of range, in the one handler below.
      if (used != group.key().size() || id <= 0) throw std::invalid_argument("id");
    } catch (...) {
      if (error) *error = std::string("catalogue: ") + key + " id " + group.key() + " is not a positive number";
      return false;
    }
    if (!group->is_object()) {
      if (error) *error = std::string("catalogue: ") + key + "." + group.key() + " is not an object";
      return false;
    }
    wire::OrderedMap<std::int32_t> items;
    for (auto item = group->begin(); item != group->end(); ++item) {
      if (!item->is_number_integer()) {
        if (error) *error = std::string("catalogue: ") + key + "." + group.key() + " holds a non-integer count";
        return false;
      }
      items[item.key()] = item->get<std::int32_t>();
    }
    sorted.emplace_back(id, std::move(items));
  }
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The outputs are touched only after every group has passed.
  groups.clear();
  drawable.clear();
  for (auto& [id, items] : sorted) {
    // With groups "10" and "2" holding items and "7" empty, drawable becomes 2, 10 and groups gets
    // the same two keys.
    if (!items.empty()) {
      drawable.push_back(id);
      groups[std::to_string(id)] = std::move(items);
    }
  }
  return true;
}

}  // namespace

// The environment variable is tried before the root compiled in. A root counts only if
// pool_items.json itself is there, so an empty catalogue folder is passed over.
std::string DefaultCatalogueDir() {
  std::vector<std::filesystem::path> roots;
  if (const char* env = std::getenv("LUNAVEO_SOURCE_DIR"); env && *env) roots.emplace_back(env);
#ifdef LUNAVEO_SOURCE_ROOT
  roots.emplace_back(LUNAVEO_SOURCE_ROOT);
#endif
  for (const auto& root : roots) {
    auto dir = root / "assets" / "catalogue";
    if (std::filesystem::exists(dir / "pool_items.json")) return dir.string();
  }
  return {};
}

bool ApplyCatalogue(const std::string& dir, RulesConfig& rules, std::string* error) {
  auto path = std::filesystem::path(dir) / "pool_items.json";
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "catalogue: cannot read " + path.string();
    return false;
  }
  auto root = nlohmann::json::parse(in, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    if (error) *error = "catalogue: " + path.string() + " is not a JSON object";
    return false;
  }
  wire::OrderedMap<wire::OrderedMap<std::int32_t>> flyers, fixities;
  std::vector<std::int32_t> paths, placements;
  if (!ReadGroups(root, "flyer_paths", flyers, paths, error) ||
      !ReadGroups(root, "fixity_placements", fixities, placements, error)) {
    return false;
  }
  // The configuration is shared by every answer: replace it, never edit it in place.
  auto config = std::make_shared<ConfigBean>(*rules.config);
  config->item_group = std::move(flyers);
  config->item_group_fixed = std::move(fixities);
  rules.config = config;
  rules.flyerPaths = std::move(paths);
  rules.fixityPlacements = std::move(placements);
  return true;
}

}  // namespace server
