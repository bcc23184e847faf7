// Cash-out ("api/cash/apply"): the tiers of the configuration, their daily or lifetime counts,
// the day's withdrawal count, the videos a tier needs today, and the tiers that need the one
// below them used up first. The chips leave the balance when the withdrawal is recorded.
#include <algorithm>
#include <cmath>
#include <string>

#include "server/rules/game_rules.h"

namespace server {

// Returns a pointer into the configuration, not a copy, so it must not outlive the rules. Null
// means that the list is absent or has no such id; empty entries are skipped.
const CashItem* GameRules::CashTier(std::int32_t cashId) const {
  if (!rules_->config->cash) return nullptr;
  for (const auto& item : *rules_->config->cash) {
    if (item && item->id == cashId) return item.get();
  }
  return nullptr;
}

// A tier is limited either per day or for life, never both. With the development rules tier 500
// has daily_reset 1, so one use today leaves 0, while tier 501 has 0 there and falls back to its
// lifetime count of 1. An unknown tier has 0 left.
std::int32_t GameRules::CashLeft(const PlayerState& state, std::int32_t cashId) const {
  const CashItem* tier = CashTier(cashId);
  if (!tier) return 0;
  const std::string key = std::to_string(cashId);
  auto used = [&](const std::map<std::string, std::int32_t>& counts) {
    auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
  };
  if (tier->daily_reset > 0) return std::max(0, tier->daily_reset - used(state.cashToday));
  // A tier with neither a daily reset nor a lifetime entry is allowed 0 times, so it appears in
  // the configuration but cannot be withdrawn.
  auto lifetime = rules_->cash.lifetimeCounts.find(cashId);
  const std::int32_t allowed = lifetime == rules_->cash.lifetimeCounts.end() ? 0 : lifetime->second;
  return std::max(0, allowed - used(state.cashEver));
}

// Videos still to watch today before the tier opens; 0 when the table, the day or the tier has no
// entry. Under the development rules, tier 501 on day 5 with 12 videos watched owes 20 - 12 = 8.
std::int32_t GameRules::CashAdsOwed(const PlayerState& state, std::int32_t cashId) const {
  const auto& table = rules_->config->cash_ad;
  if (!table) return 0;
  // The table is read up to "day3", which also serves each later day.
  auto day = table->find("day" + std::to_string(std::min(state.dayCount, 3)));
  if (day == table->end()) return 0;
  auto need = day->second.find(std::to_string(cashId));
  if (need == day->second.end() || need->second <= 0) return 0;
  return std::max(0, need->second - state.videosToday);
}

// All checks come before the first change to the state, so a refusal leaves it as it was. The
// order also decides which reason a player sees when several apply.
Outcome GameRules::CashApply(PlayerState& state, std::int64_t chips, std::int32_t cashId) const {
  const CashItem* tier = CashTier(cashId);
  if (!tier) return Outcome::Refuse(codes::kBadParameter, "no such cash tier");
  if (CashLeft(state, cashId) <= 0) return Outcome::Refuse(codes::kCashRefused, "no withdrawals of this tier left");
  if (chips < tier->chips) return Outcome::Refuse(codes::kCashRefused, "balance too low");
  // This counts withdrawals of all tiers together, on top of the limit each tier has of its own.
  if (state.cashDailyCount >= rules_->cash.dailyCount)
    return Outcome::Refuse(codes::kCashRefused, "no withdrawals left today");
  // Ids give the order of the tiers. With a threshold of 502, tier 503 needs 502 used up and 502
  // needs 501, but 501 does not wait for 500. Gaps in the ids do no harm, as the search takes the
  // highest listed id below this one.
  if (cashId >= rules_->cash.earlierFirstFrom) {
    // The nearest lower tier the configuration lists must be used up first.
    const CashItem* below = nullptr;
    for (const auto& item : *rules_->config->cash) {
      if (item && item->id < cashId && (!below || item->id > below->id)) below = item.get();
    }
    if (below && CashLeft(state, below->id) > 0) return Outcome::Refuse(codes::kCashRefused, "the tier below comes first");
  }
  if (CashAdsOwed(state, cashId) > 0) return Outcome::Refuse(codes::kCashRefused, "more videos needed today");
  const std::string key = std::to_string(cashId);
  // Both counts go up whichever limit the tier uses, and CashRefund takes both back in the same
  // way.
  ++state.cashToday[key];
  ++state.cashEver[key];
  ++state.cashDailyCount;
  state.cashDailyMoney += tier->money;
  state.cashTotalMoney += tier->money;
  Outcome outcome;
  outcome.payments.push_back({"cash_apply", -tier->chips});
  return outcome;
}

// Undoes CashApply from the values of the withdrawal itself and never looks the tier up, so a
// refund still works after the tier has changed or left the configuration.
Outcome GameRules::CashRefund(PlayerState& state, std::int32_t cashId, std::int64_t chips, double money,
                              std::int32_t appliedDay) const {
  const std::string key = std::to_string(cashId);
  auto giveBack = [&](std::map<std::string, std::int32_t>& counts) {
    // Looks up with find, since operator[] would add an entry for a tier that was never used, and
    // stops at 0.
    if (auto it = counts.find(key); it != counts.end() && it->second > 0) --it->second;
  };
  giveBack(state.cashEver);
  // Clamped because repeated adding and subtracting of doubles can end slightly below zero.
  state.cashTotalMoney = std::max(0.0, state.cashTotalMoney - money);
  // The daily counters describe state.day. A withdrawal applied on an earlier day gives back only
  // its lifetime count and total, so it does not open an extra withdrawal today.
  if (appliedDay == state.day) {
    giveBack(state.cashToday);
    state.cashDailyCount = std::max(0, state.cashDailyCount - 1);
    state.cashDailyMoney = std::max(0.0, state.cashDailyMoney - money);
  }
  Outcome outcome;
  outcome.payments.push_back({"cash_refund", chips});
  return outcome;
}

}  // namespace server
