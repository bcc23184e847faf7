// The flash sale ("api/custom_seckill/*"). A round's number is its start divided by the round
// length, so rounds start on the hour. While round r is the one running (or the last one
// started), registration is open for round r + 1 until r + 1 starts. A registered player may
// grab one packet once its round has started, within the grab window; whether the grab hits
// depends on how many winners the round's packet already has, which the server holds.
#include "server/rules/seckill_rules.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "server/rules/game_rules.h"

namespace server {

// Overlays the JSON section on the values already in `rules`: an absent key keeps its current
// value, and a section that is not an object changes nothing. A key holding the wrong JSON type
// makes `value` throw.
void ReadSeckillRules(const nlohmann::json& section, SeckillRules& rules) {
  if (!section.is_object()) return;
  rules.enabled = section.value("enabled", rules.enabled);
  rules.roundSeconds = section.value("round_seconds", rules.roundSeconds);
  rules.grabSeconds = section.value("grab_seconds", rules.grabSeconds);
  rules.dailyRegistrations = section.value("daily_registrations", rules.dailyRegistrations);
  rules.freeRegistrations = section.value("free_registrations", rules.freeRegistrations);
  rules.amounts = section.value("amounts", rules.amounts);
  rules.winners = section.value("winners", rules.winners);
  rules.streaks = section.value("streaks", rules.streaks);
}

// Answers the first fault found, or an empty string when the rules hold.
std::string CheckSeckillRules(const SeckillRules& r) {
  // The test for 0 or less comes first because the modulo divides by the length. 1800 and 7200
  // pass; 5400 fails, as neither it nor an hour divides the other.
  if (r.roundSeconds <= 0 || (3600 % r.roundSeconds != 0 && r.roundSeconds % 3600 != 0))
    return "seckill.round_seconds: a divisor or a multiple of an hour";
  // A window no longer than the round closes by the time the next round starts.
  if (r.grabSeconds <= 0 || r.grabSeconds > r.roundSeconds) return "seckill.grab_seconds: 1 to round_seconds";
  if (r.dailyRegistrations < 0 || r.freeRegistrations < 0) return "seckill: registrations 0 or more";
  // Must precede the loop, which indexes all three lists up to 2.
  if (r.amounts.size() != 3 || r.winners.size() != 3 || r.streaks.size() != 3)
    return "seckill: amounts, winners and streaks of the three packets";
  for (int i = 0; i < 3; ++i) {
    if (!(r.amounts[i] > 0 && r.amounts[i] < 1000)) return "seckill.amounts: above 0, below 1000 yuan";
    if (r.winners[i] < 0 || r.streaks[i] < 0) return "seckill: winners and streaks 0 or more";
  }
  return {};
}

// Clears only the daily counters. `round` and `grabbed` stay, so a registration made before the
// day changes can still be grabbed after it.
void GameRules::SeckillDay(PlayerState& state, std::int64_t now) const {
  const std::int32_t today = DayNumber(now);
  if (state.seckill.day == today) return;
  state.seckill.day = today;
  state.seckill.registeredToday = 0;
  state.seckill.freeToday = 0;
}

// Division rounded down, also for negative times: with 3600-second rounds, 7300 gives 2 and -1
// gives -1, where plain division would give 0.
std::int64_t GameRules::SeckillRunning(std::int64_t now) const {
  const std::int64_t length = rules_->seckill.roundSeconds;
  return now >= 0 ? now / length : -((-now + length - 1) / length);
}

std::int64_t GameRules::SeckillStart(std::int64_t round) const { return round * rules_->seckill.roundSeconds; }

// The round the player is still registered for, or 0 when there is none, it was already grabbed or
// its window is over. With 3600-second rounds and a 600-second window, round 2 counts until 7799;
// from 7800 the player may register again. A round yet to start is returned too.
std::int64_t GameRules::SeckillMyRound(const PlayerState& state, std::int64_t now) const {
  const std::int64_t round = state.seckill.round;
  if (round == 0 || round == state.seckill.grabbed) return 0;
  return now < SeckillStart(round) + rules_->seckill.grabSeconds ? round : 0;
}

CustomSeckillInfo GameRules::SeckillView(PlayerState& state, std::int64_t now) const {
  SeckillDay(state, now);
  const auto& r = rules_->seckill;
  auto make = [this](std::int64_t n) {
    auto out = std::make_shared<CustomSeckillRound>();
    out->round = n;
    // A round's end here is its start, the moment registration for it closes.
    out->end_timestamp = SeckillStart(n);
    return out;
  };
  CustomSeckillInfo info;
  info.life = std::max(0, r.dailyRegistrations - state.seckill.registeredToday);
  // Free registrations also use up the daily allowance, so they are capped by it: 3 a day with 2
  // used leaves at most 1 free.
  info.free = std::max(0, std::min(r.freeRegistrations - state.seckill.freeToday, info.life));
  info.limit = std::make_shared<CustomSeckillLimit>();
  info.limit->count = r.streaks.empty() ? 0 : *std::max_element(r.streaks.begin(), r.streaks.end());
  info.limit->targets = r.streaks;
  const std::int64_t running = SeckillRunning(now);
  info.last = make(running);
  info.current = make(running + 1);
  info.next = make(running + 2);
  // Stays null without a pending round, which SeckillRegister relies on.
  if (const std::int64_t mine = SeckillMyRound(state, now)) info.my = make(mine);
  return info;
}

// Builds on SeckillView, which first rolls the day over, so the limits tested are today's and the
// round booked is the one after the running one.
Outcome GameRules::SeckillRegister(PlayerState& state, std::int64_t now, bool ad, float worth) const {
  const CustomSeckillInfo info = SeckillView(state, now);
  if (info.my) return Outcome::Refuse(codes::kNothingToClaim, "registered for a round already");
  if (info.life <= 0) return Outcome::Refuse(codes::kNothingToClaim, "no registrations left today");
  if (!ad && info.free <= 0) return Outcome::Refuse(codes::kNothingToClaim, "no free registration left: a video is needed");
  if (ad) {
    // Counted before the registration is recorded, so a refused video uses up none of the
    // allowance.
    if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  } else {
    ++state.seckill.freeToday;
  }
  ++state.seckill.registeredToday;
  state.seckill.round = info.current->round;
  return {};
}

Outcome GameRules::SeckillGrab(PlayerState& state, std::int64_t now, std::int32_t type, float worth,
                               const std::function<bool(std::int64_t round, std::int32_t type)>& takeWinner) const {
  const auto& r = rules_->seckill;
  SeckillDay(state, now);
  const std::int64_t mine = SeckillMyRound(state, now);
  if (mine == 0) return Outcome::Refuse(codes::kNothingToClaim, "not registered for a running round");
  // Needed because SeckillMyRound also answers a round that is still ahead.
  if (now < SeckillStart(mine)) return Outcome::Refuse(codes::kNothingToClaim, "the round has not started");
  // Packet types count from 1, the rule lists from 0.
  const auto index = static_cast<size_t>(type - 1);
  if (state.signStreak < r.streaks[index]) return Outcome::Refuse(codes::kNothingToClaim, "sign-in streak too short");
  if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  // Set whether or not the grab hits: a miss uses up the round as well and answers success without
  // a payment.
  state.seckill.grabbed = mine;
  Outcome outcome;
  // `takeWinner` is asked last, once nothing can refuse the grab any more. The amount is paid in
  // ten-thousandths of a yuan, so 0.3 becomes 3000; rounding absorbs floating-point error in the
  // product.
  if (takeWinner(mine, type)) outcome.payments.push_back({"seckill", static_cast<std::int64_t>(std::llround(r.amounts[index] * 10000))});
  return outcome;
}

}  // namespace server
