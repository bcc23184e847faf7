// The blind box paths: the player's openings and the boxes its next one wins, the opening
// itself (a video), and the winners' history.
#include "server/game_endpoints.h"

namespace server {

void GameServer::SetMysteryData(Call& call, std::shared_ptr<BlindBoxRecent> winner) {
  const auto& rules = rules_.rules().mystery;
  auto box = std::make_shared<BlindBox>();
  box->next = call.state.mystery.next;  // drawn at login and by every opening
  box->life = rules_.MysteryLeft(call.state);
  box->pool = rules.pool;
  box->ad2chips.emplace();
  for (const auto& [count, table] : rules.ad2chips) (*box->ad2chips)[count] = std::make_shared<BlindBoxChips>(table);
  box->recent = winner ? winner : mysteryWinners_.Latest();
  auto record = std::make_shared<BlindBoxInfo>();
  record->custom_mystery = box;
  record->balance = records_.MakeBalance(call.state, call.chipsAfter());
  call.SetData(record);
}

int GameServer::MysteryInfo(Call& call) {
  SetMysteryData(call);
  return codes::kOk;
}

int GameServer::MysteryClaim(Call& call) {
  float worth = 0;
  if (!call.Worth(worth)) return codes::kBadParameter;
  std::int32_t boxes = 0;
  call.outcome = rules_.MysteryOpen(call.state, worth, *call.rng, boxes);
  if (int code = call.OutcomeCode()) return code;
  std::shared_ptr<BlindBoxRecent> winner;
  if (const std::int64_t share = rules_.MysteryPoolShare(boxes); share > 0) {
    const auto& rules = rules_.rules();
    winner = std::make_shared<BlindBoxRecent>();
    winner->id = static_cast<std::int32_t>(call.playerId);
    winner->name = call.state.nickname.empty() ? "玩家" + std::to_string(call.playerId) : call.state.nickname;
    winner->headimage = call.state.headimgurl;
    winner->percent = rules.mystery.poolPercent;
    winner->chips = static_cast<std::int32_t>(share);
    // "yyyy-MM-dd HH:mm" in the server's zone, as the history shows a win.
    winner->created_at = TimeText(call.now, rules.timezoneOffsetHours, "%Y-%m-%d %H:%M");
    // Listed once stored: a copy of the request runs this handler again before its change is
    // refused as a duplicate, and may draw three boxes where the original did not.
    const auto limit = static_cast<std::size_t>(rules.mystery.historyLimit);
    call.onStored = [this, winner, limit] { mysteryWinners_.Add(winner, limit); };
  }
  SetMysteryData(call, winner);
  return codes::kOk;
}

int GameServer::MysteryHistory(Call& call) {
  auto record = std::make_shared<::BlindBoxHistory>();
  record->custom_mystery_history = mysteryWinners_.List();
  call.SetData(record);
  return codes::kOk;
}

}  // namespace server
