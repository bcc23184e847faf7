#include "client/net/wire/config_bean.h"

std::string AdUnitCustom::GetAdUnit(const std::string& group) const {
  const wire::List<std::string>* chosen = &X;
  if (group == "A") chosen = &A;
  else if (group == "B") chosen = &B;
  else if (group == "C") chosen = &C;
  else if (group == "D") chosen = &D;
  else if (group == "E") chosen = &E;
  else if (group == "F") chosen = &F;
  // A group the server left without its own list falls back to the default group.
  if (!chosen->has_value()) chosen = &X;
  if (!chosen->has_value() || (*chosen)->empty()) return {};
  return (*chosen)->front();
}

int64_t ConfigRefresh::GetServerTodayEndTime(int64_t serverNow) const {
  if (!login) return -1;
  int64_t end = -1;
  for (const int64_t change : *login) {
    if (change > serverNow && (end < 0 || change < end)) end = change;
  }
  return end;
}
