// The blind box paths: the player's openings and the boxes its next one wins, the opening
// itself (a video), and the winners' history.
#include "server/game_endpoints.h"

namespace server {

void GameServer::SetMysteryData(Call& call) {
  const auto& rules = rules_.rules().mystery;
  auto box = std::make_shared<BlindBox>();
  box->next = call.state.mystery.next;  // drawn at login and by every opening
  box->life = rules_.MysteryLeft(call.state);
  box->pool = rules.pool;
  box->ad2chips.emplace();
  for (const auto& [count, table] : rules.ad2chips) (*box->ad2chips)[count] = std::make_shared<BlindBoxChips>(table);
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
  SetMysteryData(call);
  return codes::kOk;
}

int GameServer::MysteryHistory(Call& call) {
  auto record = std::make_shared<::BlindBoxHistory>();
  record->custom_mystery_history.emplace();  // no pool draws yet: no winners to list
  call.SetData(record);
  return codes::kOk;
}

}  // namespace server
