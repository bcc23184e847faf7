#pragma once
// Turns the server's state of a player into the wire records the client reads. Every answer
// is built here from the shared record types, so the server writes exactly what the client's
// reader expects.

#include <cstdint>
#include <memory>
#include <vector>

#include "client/net/wire/records.h"
#include "server/rules/game_rules.h"
#include "server/store/store.h"

namespace server {

class RecordBuilder {
 public:
  explicit RecordBuilder(const GameRules& rules) : rules_(rules) {}

  std::shared_ptr<Balance> MakeBalance(const PlayerState& state, std::int64_t chips) const;
  std::shared_ptr<LifeBean> MakeLife(const PlayerState& state) const;
  std::shared_ptr<Game> MakeGame(const PlayerState& state) const;
  std::shared_ptr<Score> MakeScore(const PlayerState& state) const;
  std::shared_ptr<LifeBalance> MakeLifeBalance(const PlayerState& state, std::int64_t chips) const;
  std::shared_ptr<LifeGameBalance> MakeLifeGameBalance(const PlayerState& state,
                                                       std::int64_t chips) const;
  std::shared_ptr<ScoreBean> MakeScoreBean(const PlayerState& state, std::int64_t chips) const;
  std::shared_ptr<OnlineSmall> MakeOnlineSmall(const PlayerState& state) const;
  std::shared_ptr<OnlineSmallBean> MakeOnlineSmallBean(const PlayerState& state, std::int64_t chips) const;
  std::shared_ptr<SignBean> MakeSign(const PlayerState& state) const;
  std::shared_ptr<SignBalance> MakeSignBalance(const PlayerState& state, std::int64_t chips) const;
  std::shared_ptr<CashBean> MakeCash(const PlayerState& state) const;
  std::shared_ptr<CashApply> MakeCashApply(const PlayerState& state, std::int64_t chips) const;
  static std::shared_ptr<CashHistoryBean> MakeCashHistory(const std::vector<WithdrawalRow>& rows);
  std::shared_ptr<SpinInfo> MakeSpin(const PlayerState& state) const;
  std::shared_ptr<CustomSign> MakeCustomSign(const PlayerState& state) const;
  std::shared_ptr<SpinSignBalance> MakeSpinSignBalance(const PlayerState& state, std::int64_t chips) const;
  std::shared_ptr<ChipsBoxInfo> MakeChipsBox(const PlayerState& state) const;
  std::shared_ptr<ChipsBoxBean> MakeChipsBoxBean(const PlayerState& state, std::int64_t chips) const;
  // {"final_target": the balance's fraction of the goal, at most 1, as text}.
  std::shared_ptr<wire::OrderedMap<std::string>> MakeFinalTarget(std::int64_t chips) const;
  std::shared_ptr<RedeemBean> MakeRedeem(const PlayerState& state) const;
  std::shared_ptr<RedeemBalance> MakeRedeemBalance(const PlayerState& state, std::int64_t chips) const;
  std::shared_ptr<TaskInfo> MakeTask(const PlayerState& state) const;
  std::shared_ptr<TaskBean> MakeTaskBean(const PlayerState& state, std::int64_t chips) const;
  // Everything a login answers; `authorization` is the token just issued.
  std::shared_ptr<LoginBean> MakeLogin(std::int64_t userId, const PlayerState& state,
                                       std::int64_t chips, const std::string& authorization,
                                       std::int64_t now) const;
  // The configuration with the day-change times from `now`.
  std::shared_ptr<Configs> MakeConfigs(std::int64_t now) const;

 private:
  const GameRules& rules_;
};

}  // namespace server
