#pragma once
// Turns the server's state of a player into the wire records the client reads. Every answer
// is built here from the shared record types, so the server writes exactly what the client's
// reader expects.

#include <cstdint>
#include <memory>

#include "client/net/wire/records.h"
#include "server/rules/game_rules.h"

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
