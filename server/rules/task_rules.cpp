// New-user tasks ("api/task/claim", "api/task/redeem"): four tasks (sign-ins, videos, gold
// ingots cut, wheel spins) with a target per day; claiming a day of a task gives that day's
// contribution points, and redemptions pay chips once the points reach their need.
#include <algorithm>

#include "server/rules/game_rules.h"

namespace server {

namespace {

// Finds the target list for a task order from 1 to 4. Null stands for an order outside that range,
// and TaskTarget turns it into a target of 0.
const wire::List<std::int32_t>* TargetsOf(const TaskTargetConfig& targets, std::int32_t order) {
  switch (order) {
    case 1: return &targets.sign;
    case 2: return &targets.ad;
    case 3: return &targets.ingot;
    case 4: return &targets.spin;
    default: return nullptr;
  }
}

// Answers 0 for an absent list or an index outside it. A day past the end of the configuration
// thus has target 0, which TaskClaim refuses, and a missing score adds nothing.
std::int32_t At(const wire::List<std::int32_t>& list, std::int32_t index) {
  if (!list || index < 0 || index >= static_cast<std::int32_t>(list->size())) return 0;
  return (*list)[static_cast<std::size_t>(index)];
}

}  // namespace

// These are running totals, not today's counts: a spin raises spinsTotal along with spinsToday,
// and this reads the former.
std::int32_t GameRules::TaskValue(const PlayerState& state, std::int32_t order) const {
  switch (order) {
    case 1: return state.signCount;
    case 2: return state.videosTotal;
    case 3: return state.ingotsCut;
    case 4: return state.spinsTotal;
    default: return 0;
  }
}

// The level is the last day claimed, counted from 1, so 0 means none yet. A list too short for the
// order also reads as 0.
std::int32_t GameRules::TaskLevel(const PlayerState& state, std::int32_t order) const {
  const auto index = static_cast<std::size_t>(order - 1);
  return order >= 1 && index < state.taskLevels.size() ? state.taskLevels[index] : 0;
}

std::int32_t GameRules::TaskTarget(std::int32_t order, std::int32_t day0) const {
  const auto& task = rules_->config->task;
  if (!task || !task->targets) return 0;
  const auto* targets = TargetsOf(*task->targets, order);
  return targets ? At(*targets, day0) : 0;
}

Outcome GameRules::TaskClaim(PlayerState& state, std::int32_t order, std::int32_t day, bool ad, float worth) const {
  const auto& task = rules_->config->task;
  const std::int32_t day0 = day - 1;
  const std::int32_t target = TaskTarget(order, day0);
  // The bounds on order also protect the write to taskLevels[order - 1] below.
  if (order < 1 || order > 4 || day < 1 || target <= 0) return Outcome::Refuse(codes::kBadParameter, "no such task day");
  const std::int32_t level = TaskLevel(state, order);
  if (day0 < level) return Outcome::Refuse(codes::kNothingToClaim, "task day claimed already");
  if (TaskValue(state, order) < target) return Outcome::Refuse(codes::kNothingToClaim, "task target not reached");
  if (day0 >= rules_->taskVideoFromDay && !ad) return Outcome::Refuse(codes::kNothingToClaim, "this task day needs a video");
  // The video is counted after the other checks, so a claim they refuse does not use it up, and
  // before points or level change.
  if (ad) {
    if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  }
  // Targets grow day by day, so the days up to this one are reached too.
  for (std::int32_t d = level; d <= day0; ++d) state.taskScore += task ? At(task->scores, d) : 0;
  // With level 1, claiming day 3 adds the scores at indexes 1 and 2, then stores 3 as the new
  // level.
  if (state.taskLevels.size() < 4) state.taskLevels.resize(4, 0);
  state.taskLevels[static_cast<std::size_t>(order - 1)] = day;
  return {};
}

Outcome GameRules::TaskRedeem(PlayerState& state, std::int32_t order) const {
  const auto& task = rules_->config->task;
  if (!task || !task->redeem || order < 1 || order > static_cast<std::int32_t>(task->redeem->size()) ||
      !(*task->redeem)[static_cast<std::size_t>(order - 1)])
    return Outcome::Refuse(codes::kBadParameter, "no such redemption");
  const auto& redeem = *(*task->redeem)[static_cast<std::size_t>(order - 1)];
  if (std::count(state.taskRedeemed.begin(), state.taskRedeemed.end(), order))
    return Outcome::Refuse(codes::kNothingToClaim, "redeemed already");
  // Points are a threshold and are not spent: taskScore stays as it is, and taskRedeemed limits
  // each order to one payment.
  if (redeem.need <= 0 || state.taskScore < redeem.need) return Outcome::Refuse(codes::kNothingToClaim, "not enough points");
  state.taskRedeemed.push_back(order);
  Outcome outcome;
  outcome.payments.push_back({"task_redeem", redeem.reward_chips});
  return outcome;
}

}  // namespace server
