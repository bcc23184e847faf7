/*
 * Keeps one unowned pointer to the registered counters and answers with a function-local default
 * object while it is null.
 */
#include "client/config/player_counters.h"

namespace {

PlayerCounters*& Slot() {
  static PlayerCounters* current = nullptr;
  return current;
}

}  // namespace

PlayerCounters& PlayerCounters::Current() {
  static PlayerCounters stateless;
  PlayerCounters* current = Slot();
  return current ? *current : stateless;
}

void PlayerCounters::SetCurrent(PlayerCounters* counters) { Slot() = counters; }
