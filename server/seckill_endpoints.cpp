// The flash-sale paths: the player's rounds, a registration for the next round, and a grab
// once that round has started. Switched off (1005, as a path of a later release) unless the
// rules turn it on.
#include "server/game_endpoints.h"

namespace server {

namespace {

int SwitchedOff(GameServer::Call& call) {
  call.refusal = "the flash sale is switched off";
  return codes::kNotYetAvailable;
}

}  // namespace

// Builds the record from call.state, so handlers that change the state call it after the rules
// have run.
void GameServer::SetSeckillData(Call& call, bool hit) {
  auto record = std::make_shared<SeckillBalance>();
  record->custom_seckill = std::make_shared<CustomSeckillInfo>(rules_.SeckillView(call.state, call.now));
  record->balance = records_.MakeBalance(call.state, call.chipsAfter());
  record->hit = hit ? 1 : 0;
  call.SetData(record);
}

int GameServer::SeckillInfo(Call& call) {
  if (!rules_.rules().seckill.enabled) return SwitchedOff(call);
  SetSeckillData(call, false);
  return codes::kOk;
}

int GameServer::SeckillRegister(Call& call) {
  if (!rules_.rules().seckill.enabled) return SwitchedOff(call);
  float worth = 0;
  if (!call.VideoWorth(worth)) return codes::kBadParameter;
  call.outcome = rules_.SeckillRegister(call.state, call.now, call.CarriesAd(), worth);
  // A nonzero code ends the call before any record is attached.
  if (int code = call.OutcomeCode()) return code;
  SetSeckillData(call, false);
  return codes::kOk;
}

int GameServer::SeckillClaim(Call& call) {
  const auto& rules = rules_.rules().seckill;
  if (!rules.enabled) return SwitchedOff(call);
  std::int64_t type = 0;
  // The range 1 to 3 lets type narrow to 32 bits and keeps packet - 1 between 0 and 2, so winners
  // needs three entries.
  if (!ParseInteger(call.params.at("choose"), 1, 3, type)) {
    call.refusal = "choose is not a packet (1 to 3)";
    return codes::kBadParameter;
  }
  float worth = 0;
  if (!call.Worth(worth)) return codes::kBadParameter;
  // If SeckillRunning gives 100, oldest is 99: Take keeps the counts of round 99 onward and drops
  // those of 98 and below.
  const std::int64_t oldest = rules_.SeckillRunning(call.now) - 1;
  auto take = [&](std::int64_t round, std::int32_t packet) {
    return seckillWinners_.Take(round, packet, rules.winners[static_cast<size_t>(packet - 1)], oldest);
  };
  call.outcome = rules_.SeckillGrab(call.state, call.now, static_cast<std::int32_t>(type), worth, take);
  if (int code = call.OutcomeCode()) return code;
  // A grab that is accepted but pays nothing still answers kOk; hit is 1 only when the outcome
  // holds a payment.
  SetSeckillData(call, !call.outcome.payments.empty());
  return codes::kOk;
}

}  // namespace server
