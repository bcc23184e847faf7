// The flash sale's round rules, shared by the panel and the reference server.
#include "client/net/wire/activity_records.h"

namespace {

// A round with number 0 is a placeholder, and a round is already closed at its exact end time.
bool Open(const wire::Ptr<CustomSeckillRound>& round, int64_t now) {
  return round && round->round != 0 && now < round->end_timestamp;
}

// `current` when it names a round, otherwise `next` (which may be null).
const CustomSeckillRound* Counted(const CustomSeckillInfo& info) {
  if (info.current && info.current->round != 0) return info.current.get();
  return info.next.get();
}

}  // namespace

// The current round wins when both are open. The pointer is borrowed from this record.
const CustomSeckillRound* CustomSeckillInfo::ActiveRegister(int64_t now) const {
  if (Open(current, now)) return current.get();
  if (Open(next, now)) return next.get();
  return nullptr;
}

// Starts at the exact second at which Open() would turn false for that round.
bool CustomSeckillInfo::CanClaim(int64_t now) const {
  return my && my->round != 0 && now >= my->end_timestamp;
}

// The player's round is over, and next is missing or still that same round.
bool CustomSeckillInfo::Reload(int64_t now) const {
  return my && my->round > 0 && now >= my->end_timestamp && (!next || next->round == my->round);
}

bool CustomSeckillInfo::Refresh(int64_t now) const {
  if (ActiveRegister(now) == nullptr) return true;
  return Reload(now);
}

int64_t CustomSeckillInfo::GetNextEndTime(int64_t now) const {
  const CustomSeckillRound* round = Counted(*this);
  if (round == nullptr || round->round <= 0) return 0;
  return round->end_timestamp > now ? round->end_timestamp - now : 0;
}

// Types count from 1: with targets 5 and 10, type 2 gives 10, and type 3 falls back to count + 1.
int32_t CustomSeckillInfo::GetLimitedCount(int32_t type) const {
  if (!limit) return 1;
  const size_t index = static_cast<size_t>(type - 1);
  if (type >= 1 && limit->targets && index < limit->targets->size()) return (*limit->targets)[index];
  return limit->count + 1;
}

// Strictly after the end, so the exact end time does not count yet.
bool CustomSeckillInfo::Refetch(int64_t now) const {
  const CustomSeckillRound* round = Counted(*this);
  return round == nullptr || now > round->end_timestamp;
}

// Round 0 makes CanClaim() and Reload() false.
void CustomSeckillInfo::ResetMy() {
  if (!my) return;
  my->round = 0;
  my->end_timestamp = 0;
}
