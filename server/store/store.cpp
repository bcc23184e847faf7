/*
 * Grants timed turns by name from an in-memory map under one mutex, and recognises PostgreSQL URIs
 * by their prefix.
 */
#include "server/store/store.h"

namespace server {

bool Store::ClaimTurn(const std::string& name, std::int64_t now, std::int64_t every) {
  std::lock_guard lock(turnsMutex_);
  auto [it, first] = turns_.try_emplace(name, now);
  if (first) return true;
  // With `every` 60, a turn taken at 100 refuses 159 and grants 160.
  if (now - it->second < every) return false;
  it->second = now;
  return true;
}

bool IsPostgresLocation(const std::string& location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

}  // namespace server
