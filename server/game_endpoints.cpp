// The game server's paths and the handlers of the implemented ones.
#include "server/game_endpoints.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

namespace server {

namespace {

// Must stay equal to the marker in game_server.cpp, which searches the finished answer for this
// text and puts the token in its place. If the two differed, clients would receive the marker
// instead of a token.
constexpr const char* kTokenMarker = "@@authorization@@";

using S = GameServer;
using A = Access;

// A macro rather than an array, because it has to expand inside the braces of a row's parameter
// list, also next to other names such as "code".
#define LOGIN_PARAMS "timezone", "source", "language", "device_info"

// Fills the columns that follow from the others, so that a row cannot contradict them.
// CheckParameters refuses a name missing from the allowed set, on rows that have an action.
std::vector<S::Endpoint> WithAllowedParameters(std::vector<S::Endpoint> table) {
  for (auto& endpoint : table) {
    endpoint.allowed = {"bundle_id", "timestamp", "version", "udid", "signature"};
    for (const char* key : endpoint.own) endpoint.allowed.insert(key);
    if (endpoint.ad) {
      for (const char* key : kAdParams) endpoint.allowed.insert(key);
      // The point is allowed on ad paths but not required by the parameter check; Verify asks for
      // it only while the player's state holds a verification seed.
      endpoint.allowed.insert("verification_x");
      endpoint.allowed.insert("verification_y");
    }
    // Decided by handler, not by path: a new row that uses one of these handlers gets the flag by
    // itself. With it, a call may leave out all five ad parameters, but sending only some of them
    // is still refused.
    endpoint.adOptional = endpoint.action == &S::SignIn || endpoint.action == &S::TaskClaim ||
                          endpoint.action == &S::SeckillRegister;
    // The flag makes HandleNow charge the login limits. A new login handler has to be added here,
    // or its calls would pass without them.
    endpoint.login = endpoint.action == &S::GuestLogin || endpoint.action == &S::WechatLogin ||
                     endpoint.action == &S::AutoLogin;
  }
  return table;
}

// Built once on first use and never changed afterwards, so pointers to its rows stay valid. The
// three booleans of a row are ad, verify and mutating, in that order; the handler follows, then
// the optional reward and perLevel.
const std::vector<S::Endpoint>& Endpoints() {
  static const std::vector<S::Endpoint> table = WithAllowedParameters({
      {"api/upgrade/check", "GET", A::kUpgrade, {}, false, false, false, &S::UpgradeCheck},
      {"api/user/guest", "POST", A::kOpen, {LOGIN_PARAMS}, false, false, true, &S::GuestLogin},
      {"api/user/weixin", "POST", A::kOptionalToken, {"code", LOGIN_PARAMS}, false, false, true, &S::WechatLogin},
      {"api/user/auto_login", "POST", A::kToken, {LOGIN_PARAMS}, false, false, true, &S::AutoLogin},
      {"api/user/auto_login_passday", "POST", A::kToken, {LOGIN_PARAMS}, false, false, true, &S::AutoLogin},
      {"api/configs", "POST", A::kToken, {}, false, false, false, &S::Configs},
      {"api/life/ad", "POST", A::kToken, {}, true, true, true, &S::AdReward, Reward::kLifeAd},
      {"api/game/start", "POST", A::kToken, {}, false, false, true, &S::GameStart, Reward::kNone, true},
      {"api/game/play", "POST", A::kToken, {"level", "position", "cut", "fixed_position", "fixed_cut"},
       false, false, true, &S::GamePlay},
      {"api/game/auto_ad", "POST", A::kToken, {}, true, true, true, &S::AdReward, Reward::kAutoAd},
      {"api/game/auto_free", "POST", A::kToken, {}, false, false, true, &S::NoAdReward, Reward::kAutoFree},
      {"api/packet/large", "POST", A::kToken, {}, true, true, true, &S::AdReward, Reward::kPacketLarge},
      {"api/packet/normal", "POST", A::kToken, {}, true, true, true, &S::AdReward, Reward::kPacketNormal},
      {"api/game/end_ad", "POST", A::kToken, {}, true, true, true, &S::AdReward, Reward::kLevelEnd},
      {"api/rp_score/claim", "POST", A::kToken, {}, true, true, true, &S::AdReward, Reward::kScore},
      {"api/rp_offline/claim_no_ad", "POST", A::kToken, {}, false, false, true, &S::NoAdReward, Reward::kOffline},
      {"api/rp_offline/claim_ad", "POST", A::kToken, {}, true, true, true, &S::AdReward, Reward::kOfflineAd},
      {"api/ad/custom", "POST", A::kToken, {"type"}, true, false, false, &S::StoreReport},
      {"api/anti/fraud", "POST", A::kToken, {"type", "token"}, false, false, false, &S::StoreReport},
      {"api/support/idfa_appsflyer_id", "POST", A::kToken, {"idfa", "appsflyer_id"}, false, false, false,
       &S::StoreReport},
      // The activities follow in a later release; until then they answer 1005.
      {"api/sign/sign", "POST", A::kToken, {}, true, true, true, &S::SignIn},
      {"api/cash/info", "POST", A::kToken, {}, false, false, false, &S::CashInfo},
      {"api/cash/apply", "POST", A::kToken, {"cash_id"}, false, false, true, &S::CashApply},
      {"api/cash/history", "POST", A::kToken, {}, false, false, false, &S::CashHistory},
      {"api/redeem/info", "POST", A::kToken, {}, false, false, false, &S::RedeemInfo},
      {"api/redeem/apply", "POST", A::kToken, {}, false, false, true, &S::RedeemApply},
      {"api/redeem/redeem", "POST", A::kToken, {"order"}, true, true, true, &S::RedeemExchange},
      {"api/custom_sign/info", "POST", A::kToken, {}, false, false, false, &S::CustomSignInfo},
      {"api/custom_sign/apply", "POST", A::kToken, {"order"}, false, false, true, &S::CustomSignApply},
      {"api/spin/info", "POST", A::kToken, {}, false, false, false, &S::SpinInfo},
      {"api/spin/play", "POST", A::kToken, {}, true, true, true, &S::SpinPlay},
      {"api/custom_seckill/info", "POST", A::kToken, {}, false, false, false, &S::SeckillInfo},
      {"api/custom_seckill/register", "POST", A::kToken, {}, true, true, true, &S::SeckillRegister},
      {"api/custom_seckill/claim", "POST", A::kToken, {"choose"}, true, true, true, &S::SeckillClaim},
      {"api/custom_mystery/info", "POST", A::kToken, {}, false, false, false, &S::MysteryInfo},
      {"api/custom_mystery/claim", "POST", A::kToken, {}, true, true, true, &S::MysteryClaim},
      {"api/custom_mystery/history", "POST", A::kToken, {}, false, false, false, &S::MysteryHistory},
      {"api/custom_rank/info", "POST", A::kToken, {}, false, false, false, &S::RankInfo},
      {"api/custom_rank/list", "POST", A::kToken, {"page", "type", "is_today"}, false, false, false, &S::RankList},
      {"api/custom_rank/configs", "POST", A::kToken, {}, false, false, false, &S::RankConfigs},
      {"api/custom_invite/info", "POST", A::kToken, {}, false, false, false, &S::InviteInfo},
      {"api/custom_invite/redeem", "POST", A::kToken, {"order"}, false, false, true, &S::InviteRedeem},
      {"api/custom_invite/small_task_claim", "POST", A::kToken, {"order"}, false, false, true, &S::InviteSmallTask},
      {"api/custom_invite/large_task_claim", "POST", A::kToken, {}, false, false, true, &S::InviteLargeTask},
      {"api/custom_invite/redeem_history", "POST", A::kToken, {}, false, false, false, &S::InviteRedeemHistory},
      {"api/custom_invite/cash_history", "POST", A::kToken, {}, false, false, false, &S::InviteCashHistory},
      {"api/chips_box/claim", "POST", A::kToken, {}, false, false, true, &S::ChipsBoxClaim},
      {"api/chips_box/key", "POST", A::kToken, {}, false, false, true, &S::ChipsBoxDraw},
      {"api/chips_box/key20", "POST", A::kToken, {}, false, false, true, &S::ChipsBoxDraw},
      {"api/online/small", "POST", A::kToken, {}, false, false, true, &S::OnlineSmallClaim},
      {"api/task/claim", "POST", A::kToken, {"order", "level"}, true, true, true, &S::TaskClaim},
      {"api/task/redeem", "POST", A::kToken, {"order"}, false, false, true, &S::TaskRedeem},
      {"api/final_target/info", "POST", A::kToken, {}, false, false, false, &S::FinalTarget},
  });
  return table;
}

#undef LOGIN_PARAMS

}  // namespace

const std::vector<GameServer::Endpoint>& GameEndpointTable() { return Endpoints(); }

const GameServer::Endpoint* FindEndpoint(const std::string& path) {
  // The keys are copies of the paths and the values point into the static table. emplace keeps the
  // first entry, so a second row with the same path would never be reached.
  static const auto index = [] {
    std::unordered_map<std::string, const S::Endpoint*> map;
    for (const auto& e : Endpoints()) map.emplace(e.path, &e);
    return map;
  }();
  auto it = index.find(path);
  return it == index.end() ? nullptr : it->second;
}

// Adds a fresh token and the login record to the call, but stores nothing: the caller must hold
// the player's lock, have row and state loaded, and see that the call is committed afterwards.
void GameServer::IssueLogin(Call& call) {
  // A player from before the lottery existed gets its outcomes drawn before it sees them.
  rules_.ChipsBoxTopUp(call.state, *call.rng);
  rules_.MysteryNext(call.state, *call.rng);
  // The seed goes into the answer memo and only the token's hash into the token row. ReplayBody
  // derives the same token again from the seed and the player id, so a repeated login gets the
  // token of the first.
  call.tokenSeed = TokenIssuer::NewSeed();
  call.token = tokens_.Derive(call.tokenSeed, call.row->id);
  // Lifetime in seconds, multiplied in 64 bits: 30 token days would give 30 * 86400 = 2592000
  // seconds after now.
  call.tokens.push_back({TokenIssuer::Hash(call.token), call.row->id,
                         call.now + static_cast<std::int64_t>(rules_.rules().tokenDays) * 86400});
  // Built last, so that it shows the state after the draws above. It carries the marker instead of
  // the token, which keeps the token itself out of the stored memo.
  call.SetData(records_.MakeLogin(call.row->id, call.state, call.chipsAfter(), kTokenMarker, call.now));
}

// Common end of the guest and WeChat logins. HandleNow takes no player lock for these paths, so it
// is taken here, after the caller's device lock; keep that order. The commit finishes before the
// device lock is released, so a copy waiting on that lock finds the memo.
int GameServer::LoginAs(Call& call, std::int64_t playerId, const WechatProfile* profile) {
  std::lock_guard lock(PlayerLock(playerId));
  if (!LoadPlayer(call, playerId)) {
    call.refusal = "player record unreadable";
    return codes::kInternal;
  }
  // A first login arrives with player 0. Setting the id before the commit lets HandleNow drop the
  // cached player if storing fails.
  call.playerId = playerId;
  rules_.Touch(call.state, call.now);
  if (profile) {
    // An id already bound is never replaced; an empty one is filled, which is how a guest becomes
    // a WeChat player. The name and picture are refreshed at each WeChat login.
    if (call.row->wechatId.empty()) call.row->wechatId = profile->openId;
    call.state.unionid = profile->unionId;
    call.state.nickname = profile->nickname;
    call.state.headimgurl = profile->headimgurl;
  }
  // Must come before Commit, which copies the call's tokens and writes the answer from its record.
  IssueLogin(call);
  Commit(call);
  return codes::kOk;
}

int GameServer::GuestLogin(Call& call) {
  const std::string& udid = call.params.at("udid");
  // The device id is all that identifies a guest, so an empty one cannot be accepted here.
  if (udid.empty() || udid.size() > 128) {
    call.refusal = "device id missing or too long";
    return codes::kBadParameter;
  }
  // Held across lookup and creation: without it, two first logins of one device at the same time
  // could both find no player and create two.
  std::lock_guard lock(DeviceLock(udid));
  // The memo answers a copy of an earlier login without issuing another token. call.token stays
  // empty, so HandleNow sends this answer as it is.
  if (auto memo = store_.FindReply(call.memoKey)) {
    call.answer = ReplayBody(*memo);
    return codes::kOk;
  }
  auto id = store_.FindPlayerByDevice(udid);
  if (!id) {
    // Asked only when a player has to be created, so a returning device does not use up its
    // address's share of new players.
    if (!AdmitNewPlayer(call)) return codes::kInternal;
    PlayerRow row;
    row.udid = udid;
    PlayerState state = NewPlayerState(call);
    row.state = SerializeState(state);
    row.createdAt = call.now;
    // Stored before LoginAs, which loads the player by this id; the invitation can be bound only
    // once the id exists.
    id = store_.CreatePlayer(row);
    if (state.invite.invitedBy) BindInvitee(state.invite.invitedBy, *id);
  }
  return LoginAs(call, *id, nullptr);
}

// The player is looked for in order: the one bound to this WeChat id, then the guest whose token
// came with the request, then a new one. An existing WeChat player therefore wins over the guest.
int GameServer::WechatLogin(Call& call) {
  const std::string& udid = call.params.at("udid");
  if (udid.size() > 128) {
    call.refusal = "device id too long";
    return codes::kBadParameter;
  }
  std::lock_guard lock(DeviceLock(udid));
  // Must come before the exchange: a WeChat code can be exchanged only once, so a retry that asked
  // again would be refused.
  if (auto memo = store_.FindReply(call.memoKey)) {
    call.answer = ReplayBody(*memo);
    return codes::kOk;
  }
  auto profile = wechat_->Exchange(call.params.at("code"));
  if (!profile) {
    call.refusal = "WeChat refused the code";
    return codes::kWechatRefused;
  }
  auto id = store_.FindPlayerByWechat(profile->openId);
  if (!id && call.playerId != 0) {
    // Only a request that holds the guest's token may join it, never its device id alone,
    // which anyone can copy; the token was checked with the signature.
    auto guest = store_.LoadPlayer(call.playerId);
    // A guest already bound to some WeChat id is left alone, and the login goes on to create a new
    // player.
    if (guest && guest->wechatId.empty()) id = call.playerId;
  }
  if (!id) {
    if (!AdmitNewPlayer(call)) return codes::kInternal;
    PlayerRow row;
    row.wechatId = profile->openId;
    PlayerState state = NewPlayerState(call);
    row.state = SerializeState(state);
    row.createdAt = call.now;
    id = store_.CreatePlayer(row);
    if (state.invite.invitedBy) BindInvitee(state.invite.invitedBy, *id);
  }
  return LoginAs(call, *id, &*profile);
}

// An inviter of 0 means that no landing was found for this address. Taking the landing belongs to
// creating a player, so call this only once the new player is admitted.
PlayerState GameServer::NewPlayerState(Call& call) {
  PlayerState state = rules_.NewPlayer(call.now, *call.rng);
  std::int64_t inviter = TakeLanding(call.request->remoteAddress, call.now);
  // The inviter must still be there; a player never comes before its inviter, so never is one.
  if (inviter && store_.LoadPlayer(inviter)) state.invite.invitedBy = inviter;
  return state;
}

bool GameServer::AdmitNewPlayer(Call& call) {
  if (newPlayersByAddress_.Take(call.request->remoteAddress, call.now)) return true;
  call.refusal = "too many new players from this address, try again later";
  return false;
}

// Unlike LoginAs it neither locks nor commits. HandleNow already holds the player's lock, which
// must not be taken twice, and commits afterwards because the rows are marked mutating.
int GameServer::AutoLogin(Call& call) {
  IssueLogin(call);
  return codes::kOk;
}

int GameServer::UpgradeCheck(Call& call) {
  // The leading :: picks the record type; inside the class the plain name means this method.
  auto record = std::make_shared<::UpgradeCheck>();
  std::int64_t version = 0;
  // The result can be ignored, since CheckParameters has already accepted the version with the
  // same range.
  ParseInteger(call.params.at("version"), 0, 1LL << 31, version);
  record->upgrade = 0;
  record->version = static_cast<std::int32_t>(version);
  call.SetData(record);
  return codes::kOk;
}

int GameServer::Configs(Call& call) {
  call.SetData(records_.MakeConfigs(call.now));
  return codes::kOk;
}

int GameServer::GameStart(Call& call) {
  call.outcome = rules_.StartLevel(call.state, call.now);
  // A refusal leaves here with its message already copied to the call. Whatever the rule did to
  // call.state is then dropped, because HandleNow commits accepted calls only.
  if (int code = call.OutcomeCode()) return code;
  call.SetData(records_.MakeLifeGameBalance(call.state, call.chipsAfter()));
  return codes::kOk;
}

int GameServer::GamePlay(Call& call) {
  PlayReport report;
  std::int64_t level = 0, position = 0, fixedPosition = 0;
  // Parsing stops at the first bad field and the rules have not run yet, so a malformed report
  // changes nothing. A position of 10001, for example, is refused.
  if (!ParseInteger(call.params.at("level"), 1, 1000000, level) ||
      !ParseInteger(call.params.at("position"), 0, 10000, position) ||
      !ParseInteger(call.params.at("fixed_position"), 0, 10000, fixedPosition) ||
      !ParseCutMap(call.params.at("cut"), report.cut) ||
      !ParseCutMap(call.params.at("fixed_cut"), report.fixedCut)) {
    call.refusal = "level report malformed";
    return codes::kBadParameter;
  }
  // The ranges checked above make these narrowing casts lossless.
  report.level = static_cast<std::int32_t>(level);
  report.position = static_cast<std::int32_t>(position);
  report.fixedPosition = static_cast<std::int32_t>(fixedPosition);
  // Taken before Play, which may raise the cleared level. Going from 7 to 8 is scored; a play that
  // leaves it at 8 scores nothing, so repeating an old level earns no rank score.
  const std::int32_t clearedBefore = call.state.clearedLevel;
  call.outcome = rules_.Play(call.state, call.row->chips, report, *call.rng);
  if (int code = call.OutcomeCode()) return code;
  if (call.state.clearedLevel > clearedBefore) {
    rules_.ScoreLevelCleared(call.state);
    NoteRankScores(call.state, call.playerId);
  }
  // Envelope reads the events from the call, not from the outcome, so they have to be copied.
  call.events = call.outcome.events;
  // The chips shown are the row's balance plus this outcome's total: 500 and 120 give 620. The row
  // itself is raised later, in PrepareCommit.
  call.SetData(records_.MakeLifeGameBalance(call.state, call.chipsAfter()));
  return codes::kOk;
}

// Serves each rewarded-video path; the reward in the table row picks the rule. HandleNow has
// already checked any pending verification point before this runs.
int GameServer::AdReward(Call& call) {
  float worth = 0;
  if (!call.Worth(worth)) return codes::kBadParameter;
  PlayerState& state = call.state;
  switch (call.endpoint->reward) {
    case Reward::kLifeAd: call.outcome = rules_.LifeAd(state, worth); break;
    case Reward::kAutoAd: call.outcome = rules_.AutoAd(state, worth); break;
    case Reward::kPacketNormal: call.outcome = rules_.PacketNormal(state, worth); break;
    case Reward::kPacketLarge: call.outcome = rules_.PacketLarge(state, worth); break;
    case Reward::kLevelEnd: call.outcome = rules_.LevelEndAd(state, worth); break;
    case Reward::kScore: call.outcome = rules_.ScoreClaim(state, worth); break;
    case Reward::kOfflineAd: call.outcome = rules_.OfflineClaimAd(state, worth); break;
    // A row whose reward has no case here is refused instead of being paid by some other rule.
    default: call.outcome = Outcome::Refuse(codes::kInternal, "no such reward"); break;
  }
  if (int code = call.OutcomeCode()) return code;
  // The video behind the claim is kept with it: which network paid, for what, and its worth.
  nlohmann::json video = nlohmann::json::object();
  video["path"] = call.endpoint->path;
  for (const char* key : {"ad_source", "network_id", "network_extra_id", "network_click", "network_worth"}) {
    if (auto it = call.params.find(key); it != call.params.end()) video[key] = it->second;
  }
  ReportRow claim;
  claim.kind = "ad_claim";
  claim.userId = std::to_string(call.playerId);
  claim.afId = call.params.at("udid");
  claim.revenue = worth;
  claim.payload = video.dump();
  claim.at = call.now;
  // Queued instead of written at once, so that it is stored together with the reward; a refused
  // claim has returned before this point and leaves no report.
  call.reports.push_back(std::move(claim));
  // The second switch picks the shape of the answer. A new reward needs a look at both switches,
  // since here an unlisted one silently gets the life balance.
  switch (call.endpoint->reward) {
    case Reward::kAutoAd: call.SetData(records_.MakeLifeGameBalance(state, call.chipsAfter())); break;
    case Reward::kScore: call.SetData(records_.MakeScoreBean(state, call.chipsAfter())); break;
    default: call.SetData(records_.MakeLifeBalance(state, call.chipsAfter())); break;
  }
  return codes::kOk;
}

// Any reward other than kAutoFree is treated as the offline claim, in both branches, so a new
// reward on this handler needs its own case in each.
int GameServer::NoAdReward(Call& call) {
  if (call.endpoint->reward == Reward::kAutoFree) {
    call.outcome = rules_.AutoFree(call.state);
  } else {
    call.outcome = rules_.OfflineClaim(call.state);
  }
  if (int code = call.OutcomeCode()) return code;
  if (call.endpoint->reward == Reward::kAutoFree) {
    call.SetData(records_.MakeLifeGameBalance(call.state, call.chipsAfter()));
  } else {
    call.SetData(records_.MakeLifeBalance(call.state, call.chipsAfter()));
  }
  return codes::kOk;
}

// Keeps the call's parameters as they came, for paths that change no player state. No record is
// set, so the answer is the bare envelope.
int GameServer::StoreReport(Call& call) {
  nlohmann::json payload = nlohmann::json::object();
  for (const auto& [key, value] : call.params) {
    // The signature only proves the request and is left out of the stored payload.
    if (key != "signature") payload[key] = value;
  }
  ReportRow row;
  // Skips four characters of the path, so "api/ad/custom" is stored as "ad/custom". Each row that
  // uses this handler must start with "api/".
  row.kind = call.endpoint->path + 4;  // without "api/"
  row.userId = std::to_string(call.playerId);
  row.payload = payload.dump();
  row.at = call.now;
  // Known by what it means, like a change: a copy is answered alike and not stored again.
  row.replayKey = call.memoKey;
  // Written directly, because these rows are not mutating and no commit follows that would carry
  // the report.
  store_.AddReport(row);
  return codes::kOk;
}

}  // namespace server
