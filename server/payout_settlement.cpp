// Withdrawals after their application: each is handed to the payout provider once it is
// stored, and settled exactly once when the provider decides (a failed payout gives the chips
// back with a ledger row). Pending ones are asked for again after a restart; the provider pays
// a trade once, and only a pending withdrawal settles, so each is paid or refunded once.
#include <spdlog/spdlog.h>

#include <cmath>

#include "server/game_endpoints.h"

namespace server {

void GameServer::SetPayouts(PayoutProvider* payouts) { payouts_ = payouts; }

void GameServer::ResumePayouts() {
  for (const auto& withdrawal : store_.PendingWithdrawals()) RequestPayout(withdrawal);
}

void GameServer::RequestPayout(const WithdrawalRow& withdrawal) {
  PayoutProvider* payouts = payouts_;
  if (!payouts) return;  // stays pending until a provider is there
  PayoutOrder order{withdrawal.tradeNo, withdrawal.payee, std::llround(withdrawal.money * 100)};
  payouts->Transfer(order, [this, withdrawal](const PayoutOrder&, bool paid) { SettlePayout(withdrawal, paid); });
}

void GameServer::SettlePayout(const WithdrawalRow& withdrawal, bool paid) {
  // A conflict means a request of the player's was stored meanwhile: read the player afresh.
  for (int attempt = 0; attempt < 5; ++attempt) {
    try {
      std::lock_guard lock(PlayerLock(withdrawal.playerId));
      auto stored = store_.FindWithdrawal(withdrawal.tradeNo);
      if (!stored || stored->status != kWithdrawalPending) return;  // settled before
      Change change;
      const std::int64_t now = clock_();
      change.settlements.push_back({withdrawal.tradeNo, paid ? kWithdrawalPaid : kWithdrawalFailed, now});
      Call call;
      if (!paid) {
        if (!LoadPlayer(call, withdrawal.playerId)) {
          spdlog::error("payout {}: player {} unreadable", withdrawal.tradeNo, withdrawal.playerId);
          return;
        }
        if (stored->cashId == kRebateCashId) {
          rules_.RedeemRefund(call.state, stored->money);
        } else if (IsInviteCashId(stored->cashId)) {
          InviteWithdrawalFailed(call.state, *stored);
        } else {
          call.outcome = rules_.CashRefund(call.state, stored->cashId, stored->chips, stored->money,
                                           rules_.DayNumber(stored->createdAt));
        }
        for (const auto& payment : call.outcome.payments) {
          change.ledger.push_back({call.row->id, payment.amount, payment.reason, "payout " + withdrawal.tradeNo, now});
          call.row->chips += payment.amount;
        }
        StoreOutOfBand(call, change);
      } else {
        store_.Apply(change);
      }
      spdlog::info("payout {}: {}", withdrawal.tradeNo, paid ? "paid" : "failed, chips returned");
      return;
    } catch (const StoreConflict& e) {
      Forget(withdrawal.playerId);
      spdlog::warn("payout {}: {}", withdrawal.tradeNo, e.what());
    } catch (const std::exception& e) {
      // Left pending: settled when it is asked for again after a restart.
      spdlog::error("payout {}: {}", withdrawal.tradeNo, e.what());
      return;
    }
  }
}

void GameServer::StoreOutOfBand(Call& call, Change& change) {
  PlayerRow row = *call.row;
  row.state = SerializeState(call.state);
  row.version += 1;
  change.player = row;
  store_.Apply(change);
  call.row = row;
  Stripe& stripe = StripeOf(row.id);
  std::lock_guard stripeLock(stripe.mutex);
  auto& cached = stripe.players[row.id];
  cached.row = row;
  cached.state = call.state;
}

}  // namespace server
