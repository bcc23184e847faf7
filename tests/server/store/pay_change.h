// The change the store suites apply most: pay a player an amount from its stored version, with
// the ledger row and answer memo a real request would carry.
#pragma once

#include <cstdint>
#include <string>

#include "server/store/store.h"

namespace server {

inline Change PayChange(Store& store, std::int64_t playerId, std::int64_t amount, const std::string& key) {
  PlayerRow row = *store.LoadPlayer(playerId);
  row.chips += amount;
  row.version += 1;
  Change change;
  change.player = row;
  change.ledger.push_back({playerId, amount, "test", key, 1});
  change.reply = ReplyMemo{key, playerId, "{\"code\":0}", "", 1};
  return change;
}

}  // namespace server
