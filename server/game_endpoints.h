#pragma once
// The game server's paths and the per-request state its handlers share (internal to server/).

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "client/net/wire/json_interface.h"
#include "server/game_server.h"

namespace server {

enum class Access {
  kOpen,     // first-time logins: signed without a token, no header
  kUpgrade,  // the upgrade check: signed without a token, header present but empty
  kToken,    // everything else: the "authorization" header names the player
  kOptionalToken,  // the WeChat login: signed without a token, or with the guest's it holds
};

enum class Reward { kNone, kLifeAd, kAutoAd, kAutoFree, kPacketNormal, kPacketLarge, kLevelEnd,
                    kScore, kOffline, kOfflineAd };

inline constexpr const char* kAdParams[] = {"ad_source", "network_id", "network_extra_id",
                                            "network_click", "network_worth"};

struct GameServer::Endpoint {
  const char* path;
  const char* method;
  Access access;
  std::vector<const char*> own;  // the call's own parameters, all required
  bool ad = false;               // carries the ad parameters (and may carry the point)
  bool verify = false;           // must carry the verification point while one is demanded
  bool mutating = false;         // applied once and remembered
  int (GameServer::*action)(Call&) = nullptr;  // null: a later release; answered 1005
  Reward reward = Reward::kNone;
  // Carries nothing that tells one level's call from the next (no parameters of its own), so
  // the player's level is part of what makes two such calls the same request.
  bool perLevel = false;
  // Every parameter name the call may carry; filled once with the table.
  std::set<std::string, std::less<>> allowed{};
  // Issues a token (and may create a player); filled with the table.
  bool login = false;
  // The ad parameters come all or none (a free claim or one paid by a video); filled with the table.
  bool adOptional = false;
};

// A video's worth in yuan: finite, 0 to 1000.
bool ParseWorth(const std::string& text, float& out);

struct GameServer::Call {
  const Endpoint* endpoint = nullptr;
  const HttpRequest* request = nullptr;
  wire::ParamMap params;
  std::int64_t now = 0;
  std::mt19937_64* rng = nullptr;
  std::mt19937_64 seededRng;  // what rng points at on a seeded server
  std::string authorization;
  std::string memoKey;
  std::int64_t playerId = 0;
  std::optional<PlayerRow> row;
  PlayerState state;
  Outcome outcome;
  // Writes the whole envelope with this call's record; empty until a handler sets a record.
  std::function<std::string(ServerBean<EmptyBean>&)> write;
  std::vector<wire::Ptr<NotificationBean>> notes;
  std::vector<std::string> events;
  std::vector<TokenRow> tokens;
  std::vector<ReportRow> reports;  // stored with the change
  std::string token;      // issued by this call; replaces the marker in the answer
  std::string tokenSeed;
  std::string refusal;    // message of a refused call
  std::string answer;     // the committed envelope
  std::vector<WithdrawalRow> withdrawals;  // recorded with the change, then paid out
  std::function<void()> onStored;  // runs once the change is stored, never for a copy refused

  // The video's worth; false (the refusal set) when it is none.
  bool Worth(float& out) {
    if (ParseWorth(params.at("network_worth"), out)) return true;
    refusal = "network_worth is not a worth";
    return false;
  }
  // The worth of the video the call carries, 0 without one; false when it is no worth.
  bool VideoWorth(float& out) {
    out = 0;
    return !CarriesAd() || Worth(out);
  }
  // Carries a video: always on the ad paths, and on a path whose ad parameters are optional
  // when they are there.
  bool CarriesAd() const { return endpoint->ad && (!endpoint->adOptional || params.count("network_worth")); }

  // The outcome's code; a refusal's message becomes the call's.
  int OutcomeCode() {
    if (!outcome.ok()) refusal = outcome.message;
    return outcome.code;
  }
  std::int64_t chipsAfter() const { return (row ? row->chips : 0) + outcome.total(); }
  template <class T>
  void SetData(std::shared_ptr<T> record) {
    write = [record](ServerBean<EmptyBean>& head) {
      ServerBean<T> bean;
      bean.code = head.code;
      bean.time = head.time;
      bean.message = head.message;
      bean.events = head.events;
      bean.notification = head.notification;
      bean.data = record;
      return JsonInterface::ToString(bean);
    };
  }
};

const GameServer::Endpoint* FindEndpoint(const std::string& path);
// Every path the game server knows, in the table's order (the protocol page lists the same).
const std::vector<GameServer::Endpoint>& GameEndpointTable();
// Strict decimal integer within [min, max].
bool ParseInteger(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t& out);
// `at` as the strftime `format` reads it in the zone `offsetHours` east of UTC.
std::string TimeText(std::int64_t at, std::int32_t offsetHours, const char* format);
// A withdrawal of invitation commission rather than of the balance.
bool IsInviteCashId(std::int32_t cashId);

}  // namespace server
