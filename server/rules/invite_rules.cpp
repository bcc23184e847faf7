// Invitations ("api/custom_invite/*"): an invitee counts once it cleared the rules' levels;
// the inviter earns a share of what the counted invitees' videos are worth, plus the task
// rewards, and withdraws it in the configured tiers, each a number of times a day. The sums
// that depend on the invitees are worked out by the caller, who reads their states.
#include <algorithm>
#include <cmath>
#include <string>

#include "server/rules/game_rules.h"

namespace server {

bool GameRules::InviteActive(const PlayerState& invitee) const {
  return invitee.clearedLevel >= rules_->invite.activeLevels;
}

double GameRules::InviteCommission(const PlayerState& invitee) const {
  const auto& config = rules_->config->custom_invite;
  if (!config || !InviteActive(invitee)) return 0;
  return invitee.invite.videoWorth * config->cash_rate;
}

double GameRules::InviteCash(const PlayerState& state, double earned) const {
  // Rounded to the fen-tenth the records show, so sums of floats never strand a tier.
  return std::round((earned + state.invite.bonus - state.invite.withdrawn) * 1000) / 1000;
}

void GameRules::CountInviteWorth(PlayerState& state, float worth) const {
  if (!(worth > 0)) return;
  state.invite.videoWorth += worth;
  auto& days = state.invite.worthByDay;
  days[std::to_string(state.day)] += worth;
  // Day numbers read yyyyMMdd, so the text keys sort by day.
  while (days.size() > static_cast<std::size_t>(rules_->invite.historyDays)) days.erase(days.begin());
}

std::int32_t GameRules::InviteRedeemLeft(const PlayerState& state, const std::string& tier) const {
  auto it = state.invite.redeemToday.find(tier);
  return std::max(0, rules_->invite.redeemDailyCount - (it == state.invite.redeemToday.end() ? 0 : it->second));
}

Outcome GameRules::InviteRedeem(PlayerState& state, double earned, const std::string& tier, double& money) const {
  const auto& config = rules_->config->custom_invite;
  if (!config || !config->redeem || !config->redeem->count(tier))
    return Outcome::Refuse(codes::kBadParameter, "no such withdrawal tier");
  if (InviteRedeemLeft(state, tier) <= 0) return Outcome::Refuse(codes::kCashRefused, "no withdrawals of this tier left today");
  money = config->redeem->at(tier);
  if (InviteCash(state, earned) + 1e-9 < money) return Outcome::Refuse(codes::kCashRefused, "commission below the tier");
  state.invite.withdrawn += money;
  ++state.invite.redeemToday[tier];
  return {};
}

void GameRules::InviteRefund(PlayerState& state, const std::string& tier, double money, std::int32_t appliedDay) const {
  state.invite.withdrawn -= money;
  if (appliedDay == state.day) {
    auto it = state.invite.redeemToday.find(tier);
    if (it != state.invite.redeemToday.end() && it->second > 0) --it->second;
  }
}

Outcome GameRules::InviteSmallTask(PlayerState& state, std::int32_t successes, std::int32_t key) const {
  const auto& config = rules_->config->custom_invite;
  const std::string name = std::to_string(key);
  if (!config || !config->small_task || !config->small_task->count(name) || !config->small_task->at(name))
    return Outcome::Refuse(codes::kBadParameter, "no such small task");
  const auto& task = *config->small_task->at(name);
  auto& claimed = state.invite.smallClaimed;
  if (std::find(claimed.begin(), claimed.end(), key) != claimed.end())
    return Outcome::Refuse(codes::kNothingToClaim, "small task claimed already");
  // A target of 2.5 needs 3, as the task page counts.
  if (successes < std::ceil(task.target)) return Outcome::Refuse(codes::kNothingToClaim, "small task not reached");
  claimed.push_back(key);
  state.invite.bonus += task.reward;
  return {};
}

Outcome GameRules::InviteLargeTask(PlayerState& state, std::int32_t successes) const {
  const auto& config = rules_->config->custom_invite;
  if (!config || !config->large_task) return Outcome::Refuse(codes::kBadParameter, "no large task");
  if (state.invite.largeClaimed == 1) return Outcome::Refuse(codes::kNothingToClaim, "large task claimed already");
  if (successes < std::ceil(config->large_task->target))
    return Outcome::Refuse(codes::kNothingToClaim, "large task not reached");
  state.invite.largeClaimed = 1;
  state.invite.bonus += config->large_task->reward;
  return {};
}

}  // namespace server
