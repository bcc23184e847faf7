// Handlers of the activity paths: each runs its rule on the call's state and answers the
// record its panel reads; a refusal stores nothing.
#include "server/game_endpoints.h"

#include <string_view>

namespace server {

// The pattern of most claim handlers here: the rule changes call.state and leaves its result in
// call.outcome, a nonzero OutcomeCode ends the call, and only then is the answer built, so the
// record shows the state after the claim.
int GameServer::OnlineSmallClaim(Call& call) {
  call.outcome = rules_.OnlineSmallClaim(call.state, call.now);
  if (int code = call.OutcomeCode()) return code;
  call.SetData(records_.MakeOnlineSmallBean(call.state, call.chipsAfter()));
  return codes::kOk;
}

// Runs no rule and sets no outcome. CashApply answers with the same record, so the panel reads one
// shape for looking and for applying.
int GameServer::CashInfo(Call& call) {
  call.SetData(records_.MakeCashApply(call.state, call.chipsAfter()));
  return codes::kOk;
}

// The money goes to the player's WeChat account: a guest has none to pay, and without a
// payout provider nothing can be paid.
bool GameServer::CanWithdraw(Call& call) const {
  // The refusal text is set here, but the caller supplies the code; CashApply and RedeemApply both
  // return kCashRefused. They ask before running their rule, so a refused player loses neither
  // counts nor rebate.
  if (call.row->wechatId.empty()) call.refusal = "withdrawals need a WeChat login";
  else if (!payouts_) call.refusal = "withdrawals are off";
  else return true;
  return false;
}

// Only queues the row on the call and writes nothing to the store itself. Call it after the rule
// has accepted. `chips` is the positive number taken from the balance, or 0 when the money does
// not come from it.
void GameServer::RecordWithdrawal(Call& call, std::int32_t cashId, std::int64_t chips, double money) {
  WithdrawalRow withdrawal;
  // The prefix and at most 30 characters of the memo key keep the trade number within 32
  // characters. It depends on the key alone, so a second withdrawal queued in the same call would
  // get the same number.
  withdrawal.tradeNo = "lv" + call.memoKey.substr(0, 30);  // one trade per request, however often resent
  withdrawal.playerId = call.playerId;
  withdrawal.cashId = cashId;
  withdrawal.chips = chips;
  withdrawal.money = money;
  withdrawal.payee = call.row->wechatId;
  withdrawal.createdAt = call.now;
  call.withdrawals.push_back(withdrawal);
}

int GameServer::CashApply(Call& call) {
  std::int64_t cashId = 0;
  // The bounds make the later casts to 32 bits lossless. Whether the tier exists is for the rule
  // to say.
  if (!ParseInteger(call.params.at("cash_id"), 1, 1000000, cashId)) {
    call.refusal = "cash_id is not a tier id";
    return codes::kBadParameter;
  }
  if (!CanWithdraw(call)) return codes::kCashRefused;
  call.outcome = rules_.CashApply(call.state, call.row->chips, static_cast<std::int32_t>(cashId));
  if (int code = call.OutcomeCode()) return code;
  double money = 0;
  // The list can be dereferenced without a check, because the rule has just accepted the cash id
  // and it refuses when the list is absent or has no such tier.
  for (const auto& item : *rules_.rules().config->cash)
    if (item && item->id == cashId) money = item->money;
  // The rule books the payment as a negative amount, so the sign is turned for the row: a tier of
  // 3000 chips pays -3000 and is recorded as 3000.
  RecordWithdrawal(call, static_cast<std::int32_t>(cashId), -call.outcome.total(), money);
  call.SetData(records_.MakeCashApply(call.state, call.chipsAfter()));
  return codes::kOk;
}

int GameServer::CashHistory(Call& call) {
  // The 50 rows are fetched before the commission ones are removed, so the history may show fewer
  // than 50.
  auto rows = store_.Withdrawals(call.playerId, 50);
  // Commission withdrawals have their own history.
  std::erase_if(rows, [](const WithdrawalRow& row) { return IsInviteCashId(row.cashId); });
  call.SetData(RecordBuilder::MakeCashHistory(rows));
  return codes::kOk;
}

// The worth is read before the rule runs, so a call refused for its worth has not touched the
// sign-in state. The rule is also told whether the call carries an ad.
int GameServer::SignIn(Call& call) {
  float worth = 0;
  if (!call.VideoWorth(worth)) return codes::kBadParameter;
  call.outcome = rules_.SignIn(call.state, call.CarriesAd(), worth);
  if (int code = call.OutcomeCode()) return code;
  call.SetData(records_.MakeSignBalance(call.state, call.chipsAfter()));
  return codes::kOk;
}

int GameServer::CustomSignInfo(Call& call) {
  call.SetData(records_.MakeSpinSignBalance(call.state, call.chipsAfter()));
  return codes::kOk;
}

// The bounds only guard the conversion to 32 bits; which milestones exist and can be claimed is
// decided by the rule.
int GameServer::CustomSignApply(Call& call) {
  std::int64_t order = 0;
  if (!ParseInteger(call.params.at("order"), 1, 1000, order)) {
    call.refusal = "order is not a milestone";
    return codes::kBadParameter;
  }
  call.outcome = rules_.CustomSignApply(call.state, static_cast<std::int32_t>(order));
  if (int code = call.OutcomeCode()) return code;
  call.SetData(records_.MakeSpinSignBalance(call.state, call.chipsAfter()));
  return codes::kOk;
}

// The wheel and the spin sign-in are shown from one record, which SpinPlay and CustomSignApply
// return as well, so a change to it reaches all four calls.
int GameServer::SpinInfo(Call& call) { return CustomSignInfo(call); }

// The random generator comes from the call and is passed on to the rule, so the draw is made on
// the server and the client only learns its result.
int GameServer::SpinPlay(Call& call) {
  float worth = 0;
  if (!call.Worth(worth)) return codes::kBadParameter;
  call.outcome = rules_.SpinPlay(call.state, worth, *call.rng);
  if (int code = call.OutcomeCode()) return code;
  call.SetData(records_.MakeSpinSignBalance(call.state, call.chipsAfter()));
  return codes::kOk;
}

int GameServer::ChipsBoxClaim(Call& call) {
  call.outcome = rules_.ChipsBoxClaim(call.state);
  if (int code = call.OutcomeCode()) return code;
  call.SetData(records_.MakeChipsBoxBean(call.state, call.chipsAfter()));
  return codes::kOk;
}

// Serves both lottery paths. The path alone sets the number of tickets: key20 spends 20 and
// reveals 25 outcomes, since the rule adds five to a draw of 20 or more, and any other path spends
// one and reveals one.
int GameServer::ChipsBoxDraw(Call& call) {
  const bool twenty = std::string_view(call.endpoint->path) == "api/chips_box/key20";
  call.outcome = rules_.ChipsBoxDraw(call.state, twenty ? 20 : 1, *call.rng);
  if (int code = call.OutcomeCode()) return code;
  call.SetData(records_.MakeChipsBoxBean(call.state, call.chipsAfter()));
  return codes::kOk;
}

int GameServer::RedeemInfo(Call& call) {
  call.SetData(records_.MakeRedeemBalance(call.state, call.chipsAfter()));
  return codes::kOk;
}

// Here "order" goes to the rule as text, unlike the other handlers that parse it to a number
// first, so this method makes no range check on it.
int GameServer::RedeemExchange(Call& call) {
  float worth = 0;
  if (!call.Worth(worth)) return codes::kBadParameter;
  call.outcome = rules_.RedeemExchange(call.state, call.params.at("order"), worth);
  if (int code = call.OutcomeCode()) return code;
  call.SetData(records_.MakeRedeemBalance(call.state, call.chipsAfter()));
  return codes::kOk;
}

// The rule, not the request, sets the amount: it fills `money` through the reference, and the
// value is used only once the outcome has been accepted.
int GameServer::RedeemApply(Call& call) {
  if (!CanWithdraw(call)) return codes::kCashRefused;
  double money = 0;
  call.outcome = rules_.RedeemApply(call.state, money);
  if (int code = call.OutcomeCode()) return code;
  // The rebate money leaves the redeem record, not the balance.
  RecordWithdrawal(call, kRebateCashId, 0, money);
  call.SetData(records_.MakeRedeemBalance(call.state, call.chipsAfter()));
  return codes::kOk;
}

// The day number travels in the parameter called "level". Both numbers are checked before the
// worth is read, and both before the rule may change the state.
int GameServer::TaskClaim(Call& call) {
  std::int64_t order = 0, day = 0;
  if (!ParseInteger(call.params.at("order"), 1, 4, order) || !ParseInteger(call.params.at("level"), 1, 1000, day)) {
    call.refusal = "order and level must name a task day";
    return codes::kBadParameter;
  }
  float worth = 0;
  if (!call.VideoWorth(worth)) return codes::kBadParameter;
  call.outcome = rules_.TaskClaim(call.state, static_cast<std::int32_t>(order), static_cast<std::int32_t>(day), call.CarriesAd(), worth);
  if (int code = call.OutcomeCode()) return code;
  call.SetData(records_.MakeTaskBean(call.state, call.chipsAfter()));
  return codes::kOk;
}

// Unlike TaskClaim this reads no ad worth; the redemption's number is all the rule gets besides
// the state.
int GameServer::TaskRedeem(Call& call) {
  std::int64_t order = 0;
  if (!ParseInteger(call.params.at("order"), 1, 1000, order)) {
    call.refusal = "order is not a redemption";
    return codes::kBadParameter;
  }
  call.outcome = rules_.TaskRedeem(call.state, static_cast<std::int32_t>(order));
  if (int code = call.OutcomeCode()) return code;
  call.SetData(records_.MakeTaskBean(call.state, call.chipsAfter()));
  return codes::kOk;
}

// Built from the chip balance alone; the player's state is not consulted.
int GameServer::FinalTarget(Call& call) {
  call.SetData(records_.MakeFinalTarget(call.chipsAfter()));
  return codes::kOk;
}

}  // namespace server
