#pragma once
// Reads which flyer paths and fixity placements the client's catalogue holds, and the items of
// each, so that every level the server hands out is one the client can build.

#include <string>

#include "server/rules/rules_config.h"

namespace server {

// <source tree>/assets/catalogue when that folder exists, otherwise empty.
std::string DefaultCatalogueDir();

// Replaces the rules' path and placement ids and the configuration's item groups with those
// of <dir>/pool_items.json. Placements that hold no item (the boss) are not drawn, since a
// report of their cuts could not be checked. False, with the reason, when the file is
// missing or malformed.
bool ApplyCatalogue(const std::string& dir, RulesConfig& rules, std::string* error);

}  // namespace server
