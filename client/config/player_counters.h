// The few facts of the player's local state that the catalogue's rules read: the money that
// picks a slot band, the spin and per-day win counts, and the collection tally.
//
// The local saved state (client/player) builds on the catalogue, so the catalogue cannot call
// it directly; the player module registers its implementation here at start-up. Until one is
// registered the stateless answers apply (no money, no spins, nothing owned).
#pragma once

#include <cstdint>

class PlayerCounters {
 public:
  virtual ~PlayerCounters() = default;

  virtual float GetMoney() { return 0; }
  virtual std::int32_t GetSlotsTimes() { return 0; }
  virtual void IncreaseSlotsTimes() {}
  virtual std::int32_t GetTodaySlotsLimit(std::int32_t id) { return 0; }
  virtual void IncreaseTodaySlotsLimit(std::int32_t id) {}
  virtual std::int32_t GetCollectionCount(std::int32_t collectionType) { return 0; }

  // The registered counters, or the stateless ones.
  static PlayerCounters& Current();
  // Registers `counters` (not owned; must outlive its use). Null restores the stateless ones.
  static void SetCurrent(PlayerCounters* counters);
};
