// Collection exchanges ("api/redeem/redeem", a video) and the rebate withdrawal
// ("api/redeem/apply"). An exchange spends items the player has really cut (counted from the
// level reports), pays the normal red packet of its video, and adds progress and rebate money.
#include <algorithm>
#include <cmath>

#include "server/rules/game_rules.h"

namespace server {

Outcome GameRules::RedeemExchange(PlayerState& state, const std::string& order, float worth) const {
  const auto& exchanges = rules_->config->redeem;
  auto it = exchanges ? exchanges->find(order) : decltype(exchanges->end()){};
  if (!exchanges || it == exchanges->end() || !it->second || !it->second->items || it->second->items->empty())
    return Outcome::Refuse(codes::kBadParameter, "no such exchange");
  const RedeemItem& exchange = *it->second;
  for (const auto& [id, need] : *exchange.items) {
    auto owned = state.collected.find(id);
    if (owned == state.collected.end() || owned->second < need)
      return Outcome::Refuse(codes::kNothingToClaim, "the exchange's items were not cut");
  }
  const std::int32_t chips = NormalChips(state, worth);  // what the panel shows, before the video counts
  if (auto refused = CountVideo(state, worth); !refused.ok()) return refused;
  for (const auto& [id, need] : *exchange.items) state.collected[id] -= need;
  state.redeemProgress = std::min(100, state.redeemProgress + exchange.progress);
  state.redeemCash += rules_->redeem.cashPerExchange;
  Outcome outcome;
  outcome.payments.push_back({"redeem", chips});
  return outcome;
}

Outcome GameRules::RedeemApply(PlayerState& state, double& money) const {
  if (state.redeemProgress < 100) return Outcome::Refuse(codes::kCashRefused, "exchange progress not full");
  // Compared in cents, as the panel shows the amount.
  if (std::llround(state.redeemCash * 100) < std::llround(rules_->redeem.minCash * 100))
    return Outcome::Refuse(codes::kCashRefused, "rebate money below the least withdrawal");
  money = std::round(state.redeemCash * 100) / 100;
  state.redeemCash = 0;
  state.redeemProgress = 0;
  return {};
}

void GameRules::RedeemRefund(PlayerState& state, double money) const {
  state.redeemCash += money;
  state.redeemProgress = 100;
}

}  // namespace server
