// Handlers of the activity paths: each runs its rule on the call's state and answers the
// record its panel reads; a refusal stores nothing.
#include "server/game_endpoints.h"

namespace server {

int GameServer::OnlineSmallClaim(Call& call) {
  call.outcome = rules_.OnlineSmallClaim(call.state, call.now);
  if (int code = call.OutcomeCode()) return code;
  call.SetData(records_.MakeOnlineSmallBean(call.state, call.chipsAfter()));
  return codes::kOk;
}

}  // namespace server
