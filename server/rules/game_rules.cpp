/*
 * Moves a player through levels and works out the chips that cuts and videos pay, by changing a
 * PlayerState and returning an Outcome with either a refusal or payments. NewLevel draws a level's
 * groups and red-packet amounts ahead of time, StartLevel spends a life, and Play checks a report,
 * pays from those amounts and draws the next level once the end is reached. Claims that pay for a
 * video work out the amount first, then go through CountVideo, and only then change their own
 * counters. Touch has to run before them, because the daily limits compare against counters it
 * resets.
 */
#include "server/rules/game_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <limits>

namespace server {

namespace {

// Cuts of these two item ids pay chips from the amounts drawn with the level; cuts of other ids go
// to collections and score instead.
constexpr std::int32_t kLargeRedPacket = 1001;
constexpr std::int32_t kNormalRedPacket = 1002;

// Nine digits at most keeps the value within 999999999, so it fits an int32. The end check refuses
// trailing characters such as "12a", and the last test refuses "0" and negative numbers.
bool ParsePositiveKey(const std::string& key, std::int32_t& out) {
  if (key.empty() || key.size() > 9) return false;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), out);
  return ec == std::errc() && end == key.data() + key.size() && out > 0;
}

bool Contains(const std::vector<std::int32_t>& list, std::int32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::int64_t Outcome::total() const {
  std::int64_t sum = 0;
  for (const auto& p : payments) sum += p.amount;
  return sum;
}

// Carries no payments or events, so a caller that sees ok() return false has nothing to book.
Outcome Outcome::Refuse(int code, std::string message) {
  Outcome outcome;
  outcome.code = code;
  outcome.message = std::move(message);
  return outcome;
}

// On false, `out` may already hold the entries read before the bad one, so it must not be used.
// Positions come out as 1 or higher, which CreditReport relies on when it indexes with position -
// 1.
bool ParseCutMap(const std::string& text, CutMap& out) {
  out.clear();
  if (text.empty()) return true;  // a report may carry only the other map
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line turns into false.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return false;
  for (auto it = json.begin(); it != json.end(); ++it) {
    std::int32_t position = 0;
    if (!ParsePositiveKey(it.key(), position) || !it->is_object()) return false;
    auto& items = out[position];
    for (auto item = it->begin(); item != it->end(); ++item) {
      std::int32_t id = 0;
      if (!ParsePositiveKey(item.key(), id) || !item->is_number_integer()) return false;
      auto count = item->get<std::int64_t>();
      // Bounding the count before the cast keeps it within int32 and limits the per-cut loop in
      // CreditReport.
      if (count < 0 || count > 10000) return false;
      items[id] = static_cast<std::int32_t>(count);
    }
  }
  return true;
}

GameRules::GameRules(std::shared_ptr<const RulesConfig> rules) : rules_(std::move(rules)) {}

// Shifts the time by the zone offset and then reads it as UTC, so the host's own time zone plays
// no part. 7 May 2024 gives 2024 * 10000 + 5 * 100 + 7 = 20240507. Such numbers compare in
// calendar order, but subtracting them does not give a count of days.
std::int32_t GameRules::DayNumber(std::int64_t now) const {
  std::time_t local = static_cast<std::time_t>(now + rules_->timezoneOffsetHours * 3600LL);
  std::tm tm{};
  gmtime_r(&local, &tm);
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

std::vector<std::int64_t> GameRules::DayChanges(std::int64_t now, int n) const {
  const std::int64_t offset = rules_->timezoneOffsetHours * 3600LL;
  std::int64_t local = now + offset;
  // Midnight is found in shifted time and then shifted back. With an offset of 8 hours and now =
  // 0, local is 28800, the next local midnight is 86400, and the result is 57600. A `now` exactly
  // on midnight yields the following one, not itself.
  std::int64_t nextMidnight = (local / 86400 + 1) * 86400 - offset;
  std::vector<std::int64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(nextMidnight + i * 86400LL);
  return out;
}

PlayerState GameRules::NewPlayer(std::int64_t now, std::mt19937_64& rng) const {
  PlayerState state;
  for (const auto& [test, groups] : rules_->abtests) {
    // A test without groups gets no entry, so Group answers "X" for it; it also keeps size() - 1
    // from wrapping below zero.
    if (groups.empty()) continue;
    std::uniform_int_distribution<std::size_t> pick(0, groups.size() - 1);
    state.abtest[test] = groups[pick(rng)];
  }
  const auto& life = *rules_->config->life;
  state.lifeTimestamp = now - static_cast<std::int64_t>(life.max) * life.cd;  // starts full
  state.newUserCut = rules_->autoCutNewUser;
  state.scoreTarget = rules_->scoreFirstTarget;
  // Setting the day here means a Touch later on the same day sees no day change and leaves
  // dayCount alone.
  state.day = DayNumber(now);
  state.yesterday = DayNumber(now - 86400);
  state.lastSeen = now;
  ChipsBoxTopUp(state, rng);
  MysteryNext(state, rng);
  // The first level is drawn for a balance of 0 chips, which selects the amount bands for its red
  // packets.
  NewLevel(state, 1, 0, rng);
  return state;
}

// The order matters: `day` and `yesterday` are brought up to date before the streak check, and the
// offline check reads lastSeen before the last line moves it.
void GameRules::Touch(PlayerState& state, std::int64_t now) const {
  std::int32_t today = DayNumber(now);
  if (state.day != today) {
    // A state whose day is still 0 has no earlier day to count. The count rises by one per change
    // noticed, however many days were skipped in between.
    if (state.day != 0) ++state.dayCount;
    state.day = today;
    state.videosToday = 0;
    state.lifeAdsToday = 0;
    state.autoAdsToday = 0;
    state.onlineSmallToday = 0;
    state.spinsToday = 0;
    state.cashToday.clear();
    state.invite.redeemToday.clear();
    state.mystery.openedToday = 0;
    state.cashDailyCount = 0;
    state.cashDailyMoney = 0;
  }
  state.yesterday = DayNumber(now - 86400);
  ShiftRankDay(state);
  // A day missed ends the streak.
  if (state.customSignLastDay != 0 && state.customSignLastDay < state.yesterday) {
    state.customSignDays = 0;
    state.customSignLastDay = 0;
  }
  // While an offline packet is waiting, another absence adds nothing, so at most one is pending.
  // OfflineClaim or OfflineClaimAd clears it.
  if (state.lastSeen > 0 && now - state.lastSeen >= rules_->offlineAfterSeconds &&
      state.offlineCount == 0) {
    state.offlineCount = 1;
    state.offlineChips = rules_->offlineChips;
  }
  // A request with an earlier time must not pull lastSeen back, or the next gap would look longer
  // than it was.
  state.lastSeen = std::max(state.lastSeen, now);
}

// Lives are not stored as a count but derived from the time since lifeTimestamp, plus the extra
// ones from videos. With cd = 600, max = 5, 1500 seconds elapsed and one extra, 1500 / 600 = 2
// refilled lives make 3. The cap applies to the refilled part, so extras can lift the total above
// max.
int GameRules::Lives(const PlayerState& state, std::int64_t now) const {
  const auto& life = *rules_->config->life;
  std::int64_t elapsed = now - state.lifeTimestamp;
  std::int64_t refilled = std::clamp<std::int64_t>(elapsed / life.cd, 0, life.max);
  return static_cast<int>(std::max<std::int64_t>(0, refilled + state.lifeExtra));
}

int GameRules::VideosLeft(const PlayerState& state) const {
  return std::max(0, rules_->dailyVideos - state.videosToday);
}

int GameRules::LifeAdsLeft(const PlayerState& state) const {
  return std::max(0, rules_->lifeDailyAds - state.lifeAdsToday);
}

// "X" stands for a player with no entry for the test, so comparisons with a real group such as "B"
// fail and the table lookups by group fall back to their defaults.
std::string GameRules::Group(const PlayerState& state, const std::string& test) const {
  auto it = state.abtest.find(test);
  return it == state.abtest.end() ? "X" : it->second;
}

bool GameRules::LivesExempt(const PlayerState& state) const { return Group(state, "cost_life") == "B"; }

// The result depends on recentWorth, which CountVideo changes, so claims must call this before
// CountVideo. If the player's group has no ad2chips entry, the default in Balance stays in force.
std::int32_t GameRules::NormalChips(const PlayerState& state, float worth) const {
  // The same rule the client applies to show the amount before the answer arrives.
  Balance balance;
  balance.rp_normal = rules_->balanceRpNormal;
  balance.rp_large = rules_->balanceRpLarge;
  balance.recent_worth = state.recentWorth;
  if (auto it = rules_->ad2chips.find(Group(state, "ad2chips")); it != rules_->ad2chips.end())
    balance.ad2chips = it->second;
  const auto& limit = rules_->config->chips_limit->rpf_normal;
  return balance.GetNormalChips(worth, limit->min, limit->max);
}

// Works like NormalChips, but with the rpf_large limits and the large-packet formula; it too must
// run before CountVideo.
std::int32_t GameRules::LargeChips(const PlayerState& state, float worth) const {
  Balance balance;
  balance.rp_normal = rules_->balanceRpNormal;
  balance.rp_large = rules_->balanceRpLarge;
  balance.recent_worth = state.recentWorth;
  if (auto it = rules_->ad2chips.find(Group(state, "ad2chips")); it != rules_->ad2chips.end())
    balance.ad2chips = it->second;
  const auto& limit = rules_->config->chips_limit->rpf_large;
  return balance.GetLargeChips(worth, limit->min, limit->max);
}

// Zero below fromLevel, then one more for each full everyLevels levels, up to max. With first = 2,
// fromLevel = 1, everyLevels = 5 and max = 6, level 11 gives 2 + 10 / 5 = 4, and level 31 gives 8,
// cut to 6. everyLevels must not be 0.
std::int32_t GameRules::Grow(const GrowthRule& rule, std::int32_t level) {
  if (level < rule.fromLevel) return 0;
  std::int32_t grown = rule.first + (level - rule.fromLevel) / rule.everyLevels;
  return std::min(grown, rule.max);
}

// The first band that fits wins, so bands must be listed by rising `below`, with the open-ended -1
// last. With limits 1000, 5000 and -1, a balance of 999 uses the first band and 1000 already uses
// the second. If no band fits, the amount is 0.
std::int32_t GameRules::Draw(const std::vector<AmountBand>& bands, std::int64_t chips,
                             std::mt19937_64& rng) {
  for (const auto& band : bands) {
    if (band.below == -1 || chips < band.below) {
      std::uniform_int_distribution<std::int32_t> amount(band.min, band.max);
      return amount(rng);
    }
  }
  return 0;
}

// Builds the level in a local value and replaces state.game as a whole at the end, which also
// clears the start mark, the credited positions and the used-amount counters. Amounts are drawn
// here, one per red packet on the level, so a later report cannot influence them; `chips` is the
// balance that picks the band.
void GameRules::NewLevel(PlayerState& state, std::int32_t level, std::int64_t chips,
                         std::mt19937_64& rng) const {
  LevelState game;
  game.level = level;
  const auto& paths = rules_->flyerPaths;
  const auto& placements = rules_->fixityPlacements;
  std::uniform_int_distribution<std::size_t> pickPath(0, paths.size() - 1);
  std::int32_t groups = Grow(rules_->flyerGroups, level);
  std::int32_t normal = 0, large = 0;
  auto countPackets = [&](const wire::OrderedMap<std::int32_t>* items) {
    if (!items) return;
    if (auto it = items->find(std::to_string(kNormalRedPacket)); it != items->end()) normal += it->second;
    if (auto it = items->find(std::to_string(kLargeRedPacket)); it != items->end()) large += it->second;
  };
  for (std::int32_t i = 0; i < groups; ++i) game.orders.push_back(paths[pickPath(rng)]);
  if (level == 1 && rules_->firstLevelRedPacket && !game.orders.empty()) {
    // A new player meets money in the first group they see.
    std::vector<std::int32_t> withPacket;
    for (std::int32_t id : paths) {
      const auto* items = rules_->FlyerItems(id);
      if (items && items->count(std::to_string(kNormalRedPacket))) withPacket.push_back(id);
    }
    if (!withPacket.empty()) {
      std::uniform_int_distribution<std::size_t> pick(0, withPacket.size() - 1);
      game.orders.front() = withPacket[pick(rng)];
    }
  }
  // Counting waits until the first group may have been swapped above, so the number of amounts
  // matches the orders the level really has.
  for (std::int32_t order : game.orders) countPackets(rules_->FlyerItems(order));
  // With no placements the count is forced to 0, so the block below, which indexes placements, is
  // skipped.
  std::int32_t fixities = placements.empty() ? 0 : Grow(rules_->fixities, level);
  // The client places at most one fixity per road section, two flyer groups to a section.
  fixities = std::min(fixities, (groups + 1) / 2);
  // pickPlacement is built inside this check because size() - 1 would wrap on an empty list.
  if (fixities > 0) {
    std::uniform_int_distribution<std::size_t> pickPlacement(0, placements.size() - 1);
    for (std::int32_t i = 0; i < fixities; ++i) {
      game.fixedOrders.push_back(placements[pickPlacement(rng)]);
      countPackets(rules_->FixityItems(game.fixedOrders.back()));
    }
  }
  for (std::int32_t i = 0; i < normal; ++i) game.rpNormal.push_back(Draw(rules_->rpNormalBands, chips, rng));
  for (std::int32_t i = 0; i < large; ++i) game.rpLarge.push_back(Draw(rules_->rpLargeBands, chips, rng));
  state.game = std::move(game);
}

// Refilled lives are spent before extra ones. Exempt players skip the life check and the charge,
// but the level is still marked as started, which Play requires.
Outcome GameRules::StartLevel(PlayerState& state, std::int64_t now) const {
  // A second start of the same level (a retry after a lost answer) costs nothing.
  if (state.game.start == 1) return {};
  if (!LivesExempt(state)) {
    if (Lives(state, now) <= 0) return Outcome::Refuse(codes::kNoLife, "no life left");
    const auto& life = *rules_->config->life;
    std::int64_t refilled = std::clamp<std::int64_t>((now - state.lifeTimestamp) / life.cd, 0, life.max);
    // Time beyond a full refill must not be kept. With max = 5, cd = 600 and two hours elapsed,
    // the timestamp becomes now - 2400, which leaves 4 lives; merely adding 600 to the old
    // timestamp would still read as full.
    if (refilled >= life.max) {
      // Full: the refill clock starts now for the life just spent.
      state.lifeTimestamp = now - static_cast<std::int64_t>(life.max - 1) * life.cd;
    } else if (refilled > 0) {
      // With cd = 600 and 1500 seconds elapsed there are 2 lives and 300 seconds towards the next.
      // Moving the timestamp by 600 leaves 900 elapsed: 1 life and the same 300 seconds.
      state.lifeTimestamp += life.cd;  // keeps the part of the next life already refilled
    } else {
      // Nothing is refilled here, yet Lives was above 0, so lifeExtra is at least 1 and cannot
      // drop below zero.
      --state.lifeExtra;
    }
  }
  state.game.start = 1;
  return {};
}

// Works on whichever level it is handed: Play passes the current one, or the cleared one for a
// late report. It changes neither state nor game until both cut maps have passed the check.
Outcome GameRules::CreditReport(PlayerState& state, LevelState& game, const PlayReport& report) const {
  const auto count = static_cast<std::int32_t>(game.orders.size());
  const auto fixedCount = static_cast<std::int32_t>(game.fixedOrders.size());
  if (report.position < 0 || report.position > count || report.fixedPosition < 0 ||
      report.fixedPosition > fixedCount) {
    return Outcome::Refuse(codes::kImpossibleCut, "position not in the level");
  }
  // Check the whole report before paying any of it.
  auto check = [&](const CutMap& cuts, const std::vector<std::int32_t>& orders, bool fixed) {
    for (const auto& [position, items] : cuts) {
      // Positions count from 1, so one equal to the size is the last group.
      if (position > static_cast<std::int32_t>(orders.size())) return false;
      const auto* held = fixed ? rules_->FixityItems(orders[position - 1])
                               : rules_->FlyerItems(orders[position - 1]);
      for (const auto& [item, times] : items) {
        // An item listed with zero cuts is accepted even if the group does not hold it.
        if (times == 0) continue;
        if (!held) return false;
        auto it = held->find(std::to_string(item));
        if (it == held->end() || times > it->second) return false;
      }
    }
    return true;
  };
  if (!check(report.cut, game.orders, false) || !check(report.fixedCut, game.fixedOrders, true)) {
    return Outcome::Refuse(codes::kImpossibleCut, "more cuts than the level holds");
  }

  // From here on nothing can refuse, so payments and state changes stay together.
  Outcome outcome;
  std::int64_t points = 0;
  const auto* rpScore = rules_->config->rp_score ? &*rules_->config->rp_score : nullptr;
  auto credit = [&](const CutMap& cuts, std::vector<std::int32_t>& credited) {
    for (const auto& [position, items] : cuts) {
      // The client resends every earlier group with each report; each pays once.
      if (Contains(credited, position)) continue;
      // The position is marked whatever its counts are, so a later report that lists more cuts for
      // it pays nothing further.
      credited.push_back(position);
      for (const auto& [item, times] : items) {
        // What the player really cut is what collection exchanges may spend.
        if (item != kNormalRedPacket && item != kLargeRedPacket && times > 0) state.collected[std::to_string(item)] += times;
        if (times > 0 && Contains(rules_->taskIngotItems, item)) state.ingotsCut += times;
        for (std::int32_t n = 0; n < times; ++n) {
          // Amounts are handed out in the order they were drawn, through a running index shared by
          // flyer groups and fixities. The size check stops payment once the drawn amounts are
          // used up.
          if (item == kNormalRedPacket) {
            if (game.rpNormalUsed < static_cast<std::int32_t>(game.rpNormal.size()))
              outcome.payments.push_back({"cut_rp_normal", game.rpNormal[game.rpNormalUsed++]});
          } else if (item == kLargeRedPacket) {
            if (game.rpLargeUsed < static_cast<std::int32_t>(game.rpLarge.size()))
              outcome.payments.push_back({"cut_rp_large", game.rpLarge[game.rpLargeUsed++]});
          } else if (rpScore) {
            // Items missing from the score table earn no points, and red packets do not reach this
            // branch.
            if (auto it = rpScore->find(std::to_string(item)); it != rpScore->end()) points += it->second;
          }
        }
      }
    }
  };
  credit(report.cut, game.creditedFlyers);
  credit(report.fixedCut, game.creditedFixed);
  AddScore(state, points);
  // Taking the maximum keeps an older report that arrives late from moving progress backwards.
  game.position = std::max(game.position, report.position);
  game.fixedPosition = std::max(game.fixedPosition, report.fixedPosition);
  return outcome;
}

// Three cases: a report for the current level, a late one for the level just cleared, and a
// refusal for the rest. If level 7 was cleared and the player is on 8, a report for 7 is still
// credited, while one for 6 or 9 is refused.
Outcome GameRules::Play(PlayerState& state, std::int64_t chips, const PlayReport& report,
                        std::mt19937_64& rng) const {
  if (report.level != state.game.level) {
    // A report of the level just cleared that reached the server after the report that
    // cleared it: it crossed that report on the wire, or holds a group that finished later.
    // Positions it holds for the first time are paid against the cleared level; the rest were
    // paid already.
    if (report.level == state.clearedLevel && state.game.level == state.clearedLevel + 1) {
      // A state stored before the cleared level was kept has nothing to pay it against.
      if (state.cleared.level != state.clearedLevel || state.cleared.orders.empty()) return {};
      // The cleared level keeps its own credited lists and amount counters, so repeated positions
      // pay nothing. Returning here also keeps a late report from clearing a level a second time.
      Outcome late = CreditReport(state, state.cleared, report);
      if (late.ok()) FillChipsBox(state, late);
      return late;
    }
    return Outcome::Refuse(codes::kWrongLevel, "report for another level");
  }
  LevelState& game = state.game;
  if (game.start != 1) return Outcome::Refuse(codes::kLevelNotStarted, "level not started");
  Outcome outcome = CreditReport(state, game, report);
  if (!outcome.ok()) return outcome;
  FillChipsBox(state, outcome);

  const auto count = static_cast<std::int32_t>(game.orders.size());
  const auto fixedCount = static_cast<std::int32_t>(game.fixedOrders.size());
  // Clearing depends on reaching the end of both lists, not on how much was cut. A level without
  // fixities meets the second condition at position 0.
  if (game.position >= count && game.fixedPosition >= fixedCount) {
    state.clearedLevel = game.level;
    if (state.autoCut > 0) --state.autoCut;
    state.boxKeys += rules_->chipsBox.keysPerLevel;
    outcome.events.push_back("level_clear");
    // This copy must come before NewLevel, because `game` refers to state.game, which NewLevel
    // replaces. The balance passed on includes what this report has just paid, since `chips` does
    // not contain it yet.
    state.cleared = game;
    NewLevel(state, game.level + 1, chips + outcome.total(), rng);
  }
  return outcome;
}

// One report can earn several packets. With 260 points, a target of 100 and a step of 50, the loop
// takes 100 and then 150, leaving 10 points, two packets and a target of 200.
void GameRules::AddScore(PlayerState& state, std::int64_t points) const {
  if (points <= 0) return;
  state.scoreValue += points;
  // A target of 0 or less would be met at once and hand out a packet for nothing.
  if (state.scoreTarget <= 0) state.scoreTarget = rules_->scoreFirstTarget;
  while (state.scoreValue >= state.scoreTarget) {
    state.scoreValue -= state.scoreTarget;
    ++state.scoreNormal;
    ++state.scoreLevel;
    state.scoreTarget += rules_->scoreTargetStep;
  }
}

Outcome GameRules::CountVideo(PlayerState& state, float worth) const {
  if (VideosLeft(state) <= 0) return Outcome::Refuse(codes::kNoVideosLeft, "no videos left today");
  ++state.videosToday;
  ++state.videosTotal;
  CountInviteWorth(state, worth);
  // A running mean that follows the player's recent videos without keeping a history.
  if (worth > 0) state.recentWorth = state.recentWorth <= 0 ? worth : 0.7f * state.recentWorth + 0.3f * worth;
  return {};
}

// Two limits apply, the one for life videos and the overall one in CountVideo. The life goes to
// lifeExtra, so it counts even when the refilled lives are full.
Outcome GameRules::LifeAd(PlayerState& state, float worth) const {
  if (LifeAdsLeft(state) <= 0) return Outcome::Refuse(codes::kNothingToClaim, "no life videos left today");
  std::int32_t chips = NormalChips(state, worth);  // from the state before this video counts
  if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  ++state.lifeAdsToday;
  ++state.lifeExtra;
  Outcome outcome;
  outcome.payments.push_back({"life_ad", chips});
  return outcome;
}

// Uses up the allowance granted by NewPlayer and touches no video counter. Play then takes one
// from autoCut for each level cleared.
Outcome GameRules::AutoFree(PlayerState& state) const {
  if (state.newUserCut <= 0) return Outcome::Refuse(codes::kNothingToClaim, "no free auto-cut left");
  --state.newUserCut;
  state.autoCut += rules_->autoCutPerSwitch;
  return {};
}

// The reward is auto-cuts alone, with no chips. The counter moves after CountVideo, so a refusal
// there costs none of this allowance.
Outcome GameRules::AutoAd(PlayerState& state, float worth) const {
  if (state.autoAdsToday >= rules_->autoCutDailyAds)
    return Outcome::Refuse(codes::kNothingToClaim, "no auto-cut videos left today");
  if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  ++state.autoAdsToday;
  state.autoCut += rules_->autoCutPerSwitch;
  return {};
}

// Has no counter of its own; the overall daily video limit is what bounds it.
Outcome GameRules::PacketNormal(PlayerState& state, float worth) const {
  std::int32_t chips = NormalChips(state, worth);
  if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  Outcome outcome;
  outcome.payments.push_back({"bubble_normal", chips});
  return outcome;
}

Outcome GameRules::PacketLarge(PlayerState& state, float worth) const {
  std::int32_t chips = LargeChips(state, worth);
  if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  Outcome outcome;
  outcome.payments.push_back({"bubble_large", chips});
  return outcome;
}

// Pays once per advance of clearedLevel, not once per level: with clearedLevel 8 and endAdLevel 5,
// one claim sets endAdLevel to 8 and the next is refused until another level is cleared.
Outcome GameRules::LevelEndAd(PlayerState& state, float worth) const {
  if (state.clearedLevel <= state.endAdLevel)
    return Outcome::Refuse(codes::kNothingToClaim, "level-clear red packet already paid");
  std::int32_t chips = NormalChips(state, worth);
  if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  state.endAdLevel = state.clearedLevel;
  Outcome outcome;
  outcome.payments.push_back({"level_clear", chips});
  return outcome;
}

// Each claim uses up one of the packets AddScore has banked, and a refused video leaves it banked.
Outcome GameRules::ScoreClaim(PlayerState& state, float worth) const {
  if (state.scoreNormal <= 0) return Outcome::Refuse(codes::kNothingToClaim, "no score red packet");
  std::int32_t chips = NormalChips(state, worth);
  if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  --state.scoreNormal;
  Outcome outcome;
  outcome.payments.push_back({"score", chips});
  return outcome;
}

// Pays the amount Touch stored when it granted the packet, without a video.
Outcome GameRules::OfflineClaim(PlayerState& state) const {
  if (state.offlineCount <= 0) return Outcome::Refuse(codes::kNothingToClaim, "no offline red packet");
  Outcome outcome;
  outcome.payments.push_back({"offline", state.offlineChips});
  state.offlineCount = 0;
  state.offlineChips = 0;
  return outcome;
}

// Pays the video-based amount in place of the stored offlineChips, not on top of it. Both offline
// claims clear the same packet, so one rules out the other; if the video is refused, the packet
// stays available to OfflineClaim.
Outcome GameRules::OfflineClaimAd(PlayerState& state, float worth) const {
  if (state.offlineCount <= 0) return Outcome::Refuse(codes::kNothingToClaim, "no offline red packet");
  std::int32_t chips = NormalChips(state, worth);
  if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  Outcome outcome;
  outcome.payments.push_back({"offline_ad", chips});
  state.offlineCount = 0;
  state.offlineChips = 0;
  return outcome;
}

}  // namespace server
