#pragma once
// The game server: checks every request (form, parameters, authorization, signature,
// timestamp, verification point), applies it exactly once under its player's lock, and answers
// the envelope with the records the client expects.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/net/wire/records.h"
#include "client/net/wire/url_codec.h"
#include "client/net/wire/verification_point.h"
#include "server/accounts.h"
#include "server/http/http_service.h"
#include "server/metrics.h"
#include "server/payouts.h"
#include "server/mystery_board.h"
#include "server/rank_board.h"
#include "server/seckill_board.h"
#include "server/rate_limiter.h"
#include "server/record_builder.h"
#include "server/rules/game_rules.h"
#include "server/store/store.h"

namespace server {

// The keys shared with the client; settings, never literals.
struct ServerKeys {
  std::string authKey;
  std::string attributionAppKey;
  std::string attributionSecretKey;
  wire::VerificationArgs verification;
};

using Clock = std::function<std::int64_t()>;  // Unix seconds

class GameServer {
 public:
  GameServer(Store& store, std::shared_ptr<const RulesConfig> rules, ServerKeys keys,
             std::string tokenSecret, std::unique_ptr<WechatAuth> wechat, Metrics& metrics,
             Clock clock);
  ~GameServer();

  // `path` is the request path without its leading "/" (e.g. "api/game/play"). A change is
  // answered once it is stored; the request must stay valid until `reply` is given.
  void Handle(const HttpRequest& request, const std::string& path, HttpReply reply);

  // Draws every call's numbers from `seed` rather than from entropy, so a seeded run repeats.
  // Call before serving.
  void SeedDraws(std::uint64_t seed);

  // Withdrawals are paid through `payouts`; without one, cash-out is refused. The provider
  // must be stopped before this server goes.
  void SetPayouts(PayoutProvider* payouts);
  // Asks again for every payout still pending (after a restart).
  void ResumePayouts();

  struct Endpoint;
  struct Call;

 private:
  HttpResponse Answer(int httpStatus, const std::string& body, const std::string& path, int code,
                      double started);
  // Answers at once, or nothing when the answer was left to a commit under way.
  std::optional<HttpResponse> HandleNow(const HttpRequest& request, const std::string& path,
                                        double started, HttpReply& reply);
  std::string Envelope(int code, const std::string& message, const Call* call) const;
  int CheckParameters(const Endpoint& endpoint, const wire::ParamMap& params, std::string& why) const;
  int Verify(Call& call);
  // The change a call makes and the answer it earns, as remembered for a replay.
  struct PreparedCommit {
    Change change;
    std::string memoBody;
  };
  PreparedCommit PrepareCommit(Call& call);
  // Stores the call's change and waits for it (logins, which hold their device's lock).
  void Commit(Call& call);
  // Hands the call's change to the store and answers `reply` once it is stored. The caller
  // holds the player's lock, so the player's changes reach the store in the order they were
  // made; the cache holds the new state at once, for the player's next request.
  void CommitAsync(Call& call, HttpReply reply, double started);
  struct Waiter {
    HttpReply reply;
    double started = 0;
  };
  void Committed(std::exception_ptr fault, std::int64_t playerId, const std::string& memoKey,
                 std::string answer, const std::vector<TokenRow>& tokens, std::int64_t now,
                 const char* path, Waiter first, const std::vector<WithdrawalRow>& withdrawals);
  void RequestPayout(const WithdrawalRow& withdrawal);
  bool CanWithdraw(Call& call) const;
  void RecordWithdrawal(Call& call, std::int32_t cashId, std::int64_t chips, double money);
  // Settles a pending withdrawal once: paid, or failed with its chips given back.
  void SettlePayout(const WithdrawalRow& withdrawal, bool paid);
  std::string ReplayBody(const ReplyMemo& memo) const;
  // Issues a token for the player and fills the login answer.
  void IssueLogin(Call& call);
  void NoteVerified(Call& call);
  // Stores the call's player state in `change` outside a request (a payout settled, an
  // invitee arrived), the caller holding the player's lock, and keeps the cache in step.
  void StoreOutOfBand(Call& call, Change& change);

  // Invitations: the page at the invitation address notes the visitor's address; the next new
  // player from there is bound to the inviter, once.
  static std::string InviteCode(std::int64_t playerId);
  std::string InviteUrl(const Call& call) const;
  static bool IsLandingPath(const std::string& path);
  HttpResponse Landing(const HttpRequest& request, const std::string& path);
  // The inviter whose page this address visited within the rules' time, taken (0: none).
  std::int64_t TakeLanding(const std::string& address, std::int64_t now);
  // Adds the new player to the inviter's list, once.
  void BindInvitee(std::int64_t inviter, std::int64_t invitee);
  // What the player's invitees add up to, read from their states.
  struct InviteTally {
    std::shared_ptr<CustomInviteBean> record;
    double earned = 0;  // commission of them all, yuan
    double today = 0;
    std::int32_t successes = 0;
    std::vector<wire::Ptr<InviteCHistory>> history;  // commission by invitee and day, newest first
  };
  InviteTally TallyInvitees(const Call& call);
  void SetInviteData(Call& call);
  void InviteWithdrawalFailed(PlayerState& state, const WithdrawalRow& withdrawal) const;
  // `winner`: this call's own pool win, which the list only holds once it is stored.
  void SetMysteryData(Call& call, std::shared_ptr<BlindBoxRecent> winner = nullptr);
  void SetSeckillData(Call& call, bool hit);
  // Puts the player's scores of its day on the rankings.
  void NoteRankScores(const PlayerState& state, std::int64_t playerId);
  // A new player created by this login: bound to the inviter its address visited.
  PlayerState NewPlayerState(Call& call);
  // The generator a call draws from: the thread's own, or one made from the seed.
  std::mt19937_64* DrawsFor(Call& call);


 public:
  // One function per implemented path (the path table points at them); each reads call.params, changes call.state and sets
  // call.data; a non-zero answer refuses the call and nothing is stored.
  int GuestLogin(Call& call);
  int WechatLogin(Call& call);
  int AutoLogin(Call& call);
  int UpgradeCheck(Call& call);
  int Configs(Call& call);
  int GameStart(Call& call);
  int GamePlay(Call& call);
  int AutoFree(Call& call);
  int AdReward(Call& call);
  int NoAdReward(Call& call);
  int StoreReport(Call& call);
  int OnlineSmallClaim(Call& call);
  int CashInfo(Call& call);
  int CashApply(Call& call);
  int CashHistory(Call& call);
  int SignIn(Call& call);
  int CustomSignInfo(Call& call);
  int CustomSignApply(Call& call);
  int SpinInfo(Call& call);
  int SpinPlay(Call& call);
  int ChipsBoxClaim(Call& call);
  int ChipsBoxDraw(Call& call);
  int FinalTarget(Call& call);
  int RedeemInfo(Call& call);
  int RedeemExchange(Call& call);
  int RedeemApply(Call& call);
  int TaskClaim(Call& call);
  int TaskRedeem(Call& call);
  int LoginAs(Call& call, std::int64_t playerId, const WechatProfile* profile);
  int InviteInfo(Call& call);
  int InviteRedeem(Call& call);
  int InviteSmallTask(Call& call);
  int InviteLargeTask(Call& call);
  int InviteRedeemHistory(Call& call);
  int InviteCashHistory(Call& call);
  int MysteryInfo(Call& call);
  int MysteryClaim(Call& call);
  int MysteryHistory(Call& call);
  int SeckillInfo(Call& call);
  int SeckillRegister(Call& call);
  int SeckillClaim(Call& call);
  int RankInfo(Call& call);
  int RankList(Call& call);
  int RankConfigs(Call& call);

 private:

  std::mutex& PlayerLock(std::int64_t playerId);
  // Token rows change only when a newer login retires them, so their lookups are kept in
  // memory beside each player's newest token.
  std::optional<TokenRow> FindToken(const std::string& hash);
  void RememberTokens(const std::vector<TokenRow>& tokens, std::int64_t now);
  void TrimTokenCache();  // the caller holds tokenMutex_
  // When a token issued now retires the player's older ones.
  std::int64_t RetireAt(std::int64_t now) const;
  // Takes the login from its device's and its address's allowance.
  bool AdmitLogin(const Call& call);
  // Takes a new player from the address's allowance; sets the refusal when there is none.
  bool AdmitNewPlayer(Call& call);
  // Loads the player into the call, from memory when this process wrote it last. The caller
  // holds the player's lock, which also guards that player's cache slot.
  bool LoadPlayer(Call& call, std::int64_t playerId);
  std::mutex& DeviceLock(const std::string& udid);

  Store& store_;
  std::shared_ptr<const RulesConfig> rulesConfig_;
  GameRules rules_;
  RecordBuilder records_;
  ServerKeys keys_;
  TokenIssuer tokens_;
  std::unique_ptr<WechatAuth> wechat_;
  Metrics& metrics_;
  Clock clock_;
  std::optional<std::uint64_t> drawSeed_;
  std::mutex drawMutex_;
  std::unordered_map<std::string, std::uint64_t> drawCounts_;  // calls per path
  static constexpr std::size_t kStripes = 512;
  // Held while one of the player's requests is checked and applied.
  std::array<std::mutex, kStripes> playerLocks_;
  // Players as this process last changed them, one map per lock stripe, with the answers
  // still being stored. On a store other nodes write too, a player is read afresh unless a
  // change of it from this node is still on the way.
  struct CachedPlayer {
    PlayerRow row;
    PlayerState state;
    int storing = 0;  // changes handed to the store and not yet stored
  };
  struct Stripe {
    // Taken inside a player lock, or alone when a commit ends; guards the two maps.
    std::mutex mutex;
    std::unordered_map<std::int64_t, CachedPlayer> players;
    // Copies of a request whose answer is being stored, by memo key: answered with it.
    std::unordered_map<std::string, std::vector<Waiter>> storing;
  };
  Stripe& StripeOf(std::int64_t playerId);
  void Forget(std::int64_t playerId);
  std::array<Stripe, kStripes> stripes_;
  std::mutex tokenMutex_;
  std::unordered_map<std::string, TokenRow> tokenCache_;
  struct NewestToken {
    std::string hash;
    std::int64_t retireAt = 0;  // when the player's other tokens stop serving
  };
  std::unordered_map<std::int64_t, NewestToken> newestToken_;  // by player
  // On a store other nodes write too, a login there retires this node's cached tokens without
  // its knowing: a cached token is read again once held for the grace (or half a minute),
  // so the retirement is seen before it takes effect. By hash, when this node read it.
  std::unordered_map<std::string, std::int64_t> tokenReadAt_;
  RateLimiter loginsByDevice_;
  RateLimiter loginsByAddress_;
  RateLimiter newPlayersByAddress_;
  std::array<std::mutex, 128> deviceLocks_;
  std::atomic<PayoutProvider*> payouts_{nullptr};
  struct LandingVisit {
    std::int64_t inviter = 0;
    std::int64_t expiresAt = 0;
  };
  RankBoard ranks_;
  SeckillBoard seckillWinners_;
  MysteryBoard mysteryWinners_;
  std::mutex landingMutex_;
  std::unordered_map<std::string, LandingVisit> landings_;  // by visitor address
};

}  // namespace server
