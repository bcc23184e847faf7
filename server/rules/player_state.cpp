#include "server/rules/player_state.h"

#include <nlohmann/json.hpp>

namespace server {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LevelState, level, start, orders, fixedOrders,
                                                position, fixedPosition, rpNormal, rpLarge,
                                                rpNormalUsed, rpLargeUsed, creditedFlyers,
                                                creditedFixed)

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PlayerState, country, countryCode, abtest,
                                                nickname, headimgurl, unionid, day, dayCount,
                                                videosToday, lifeAdsToday, autoAdsToday,
                                                lifeTimestamp, lifeExtra, autoCut, newUserCut,
                                                scoreValue, scoreTarget, scoreLevel, scoreNormal,
                                                clearedLevel, endAdLevel, offlineCount,
                                                offlineChips, lastSeen, verificationSeed,
                                                adsSinceCheck, recentWorth, game)

std::string SerializeState(const PlayerState& state) { return nlohmann::json(state).dump(); }

bool ParseState(const std::string& text, PlayerState& out) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return false;
  try {
    out = json.get<PlayerState>();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace server
