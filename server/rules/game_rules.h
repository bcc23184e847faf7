#pragma once
// The level loop and the money rules, free of HTTP and storage: each operation reads and
// changes one player's state and answers what it paid. The caller turns payments into ledger
// rows and commits them together with the state, or drops everything on a refusal.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "server/rules/player_state.h"
#include "server/rules/rules_config.h"

namespace server {

// Status codes of the game server beyond the ones the client itself names.
namespace codes {
inline constexpr int kOk = 0;
inline constexpr int kBadSignature = 1001;
inline constexpr int kBadParameter = 1002;
inline constexpr int kStaleRequest = 1003;
inline constexpr int kUnknownPath = 1004;
inline constexpr int kNotYetAvailable = 1005;  // activity endpoints of a later release
inline constexpr int kBadBody = 1006;
inline constexpr int kNoLife = 1010;
inline constexpr int kLevelNotStarted = 1011;
inline constexpr int kImpossibleCut = 1012;
inline constexpr int kNothingToClaim = 1013;
inline constexpr int kNoVideosLeft = 1014;
inline constexpr int kWrongLevel = 1015;
inline constexpr int kWechatRefused = 1016;
inline constexpr int kUnknownToken = 1099;
inline constexpr int kExpiredToken = 1100;
inline constexpr int kAnomaly = 1200;
inline constexpr int kCashRefused = 1201;  // the client shows "提现失败"
inline constexpr int kVideoRefused = 1202;
inline constexpr int kInternal = 1500;
}  // namespace codes

struct Payment {
  std::string reason;
  std::int64_t amount = 0;
};

struct Outcome {
  int code = codes::kOk;
  std::string message;
  std::vector<Payment> payments;
  std::vector<std::string> events;

  bool ok() const { return code == codes::kOk; }
  std::int64_t total() const;
  static Outcome Refuse(int code, std::string message);
};

// One level report: position -> (item id -> times cut), for flyer groups and fixities.
using CutMap = std::map<std::int32_t, std::map<std::int32_t, std::int32_t>>;

struct PlayReport {
  std::int32_t level = 0;
  std::int32_t position = 0;
  std::int32_t fixedPosition = 0;
  CutMap cut;
  CutMap fixedCut;
};

// Parses the report's cut text; false on anything that is not an object of objects of
// non-negative integers with positive integer keys.
bool ParseCutMap(const std::string& text, CutMap& out);

class GameRules {
 public:
  explicit GameRules(std::shared_ptr<const RulesConfig> rules);

  const RulesConfig& rules() const { return *rules_; }

  // Server day number yyyyMMdd in the rules' time zone.
  std::int32_t DayNumber(std::int64_t now) const;
  // The next `n` moments at which the server's day changes.
  std::vector<std::int64_t> DayChanges(std::int64_t now, int n) const;

  PlayerState NewPlayer(std::int64_t now, std::mt19937_64& rng) const;
  // Day change and offline red packet; call before any rule on a request of the player.
  void Touch(PlayerState& state, std::int64_t now) const;

  int Lives(const PlayerState& state, std::int64_t now) const;
  int VideosLeft(const PlayerState& state) const;
  int LifeAdsLeft(const PlayerState& state) const;
  bool LivesExempt(const PlayerState& state) const;
  std::string Group(const PlayerState& state, const std::string& test) const;

  // Chips of the next normal / large red packet paid for a video of this worth.
  std::int32_t NormalChips(const PlayerState& state, float worth) const;
  std::int32_t LargeChips(const PlayerState& state, float worth) const;

  Outcome StartLevel(PlayerState& state, std::int64_t now) const;
  Outcome Play(PlayerState& state, std::int64_t chips, const PlayReport& report,
               std::mt19937_64& rng) const;

  // Rewarded-video claims; `worth` is the video's revenue in yuan.
  Outcome LifeAd(PlayerState& state, float worth) const;
  Outcome AutoFree(PlayerState& state) const;
  Outcome AutoAd(PlayerState& state, float worth) const;
  Outcome PacketNormal(PlayerState& state, float worth) const;
  Outcome PacketLarge(PlayerState& state, float worth) const;
  Outcome LevelEndAd(PlayerState& state, float worth) const;
  Outcome ScoreClaim(PlayerState& state, float worth) const;
  Outcome OfflineClaim(PlayerState& state) const;
  Outcome OfflineClaimAd(PlayerState& state, float worth) const;

  // Checks a whole report against `game` and pays the positions it holds for the first time;
  // a refusal when any part is impossible, before anything is paid.
  Outcome CreditReport(PlayerState& state, LevelState& game, const PlayReport& report) const;

  // The small target: claims left today, the amount of the next one, and the claim itself.
  std::int32_t OnlineSmallChance(const PlayerState& state) const;
  std::int32_t OnlineSmallNext(const PlayerState& state) const;
  Outcome OnlineSmallClaim(PlayerState& state, std::int64_t now) const;

  // Cash-out. Withdrawals left of one tier (today's for a daily tier, else in all).
  std::int32_t CashLeft(const PlayerState& state, std::int32_t cashId) const;
  // Videos still to watch today before the tier may be withdrawn.
  std::int32_t CashAdsOwed(const PlayerState& state, std::int32_t cashId) const;
  // Takes the tier's chips from `chips` (the balance) and counts the withdrawal; the caller
  // records it and hands it to the payout provider.
  Outcome CashApply(PlayerState& state, std::int64_t chips, std::int32_t cashId) const;
  // A payout that failed gives its chips back and its withdrawal counts with them (today's
  // only when it was applied for today).
  Outcome CashRefund(PlayerState& state, std::int32_t cashId, std::int64_t chips, double money,
                     std::int32_t appliedDay) const;

  // Daily sign-in: the first is free, every later one needs a video (`ad`).
  std::int32_t SignChips(const PlayerState& state, float worth) const;
  bool SignedToday(const PlayerState& state) const;
  Outcome SignIn(PlayerState& state, bool ad, float worth) const;

  // The lucky wheel and the streak check-in it fills.
  std::int32_t SpinsLeft(const PlayerState& state) const;
  std::int32_t SpinOrder(const PlayerState& state) const;
  std::int32_t SpinChips(const PlayerState& state, std::int32_t order, bool doubled, float worth) const;
  Outcome SpinPlay(PlayerState& state, float worth, std::mt19937_64& rng) const;
  std::int32_t CustomSignSpinsNeeded(const PlayerState& state) const;
  Outcome CustomSignApply(PlayerState& state, std::int32_t order) const;

  // The piggy bank and its lottery.
  bool ChipsBoxChance(const PlayerState& state) const;
  void FillChipsBox(PlayerState& state, const Outcome& paid) const;
  // Keeps the lottery's outcomes drawn ahead.
  void ChipsBoxTopUp(PlayerState& state, std::mt19937_64& rng) const;
  Outcome ChipsBoxClaim(PlayerState& state) const;
  // `draws` tickets: 20 of them reveal 25 outcomes.
  Outcome ChipsBoxDraw(PlayerState& state, std::int32_t draws, std::mt19937_64& rng) const;

  // Collection exchanges and the rebate withdrawal.
  Outcome RedeemExchange(PlayerState& state, const std::string& order, float worth) const;
  // Empties the rebate money into a withdrawal of `money` yuan.
  Outcome RedeemApply(PlayerState& state, double& money) const;
  void RedeemRefund(PlayerState& state, double money) const;

  // New-user tasks: order 1 to 4 (sign-ins, videos, ingots, spins); `day` 1-based.
  std::int32_t TaskValue(const PlayerState& state, std::int32_t order) const;
  std::int32_t TaskLevel(const PlayerState& state, std::int32_t order) const;
  std::int32_t TaskTarget(std::int32_t order, std::int32_t day0) const;  // of day `day0` (0-based)
  Outcome TaskClaim(PlayerState& state, std::int32_t order, std::int32_t day, bool ad, float worth) const;
  Outcome TaskRedeem(PlayerState& state, std::int32_t order) const;

  // Invitations. `earned` is the commission of the player's invitees (InviteCommission summed).
  bool InviteActive(const PlayerState& invitee) const;
  double InviteCommission(const PlayerState& invitee) const;
  double InviteCash(const PlayerState& state, double earned) const;
  void CountInviteWorth(PlayerState& state, float worth) const;
  std::int32_t InviteRedeemLeft(const PlayerState& state, const std::string& tier) const;
  // Takes the tier's yuan from the commission into a withdrawal of `money`.
  Outcome InviteRedeem(PlayerState& state, double earned, const std::string& tier, double& money) const;
  void InviteRefund(PlayerState& state, const std::string& tier, double money, std::int32_t appliedDay) const;
  Outcome InviteSmallTask(PlayerState& state, std::int32_t successes, std::int32_t key) const;
  Outcome InviteLargeTask(PlayerState& state, std::int32_t successes) const;

  // Rankings: the day's scores move to yesterday's on a new day (kept only when it is the
  // day before); a cleared level and a bound invitee score for today.
  void ShiftRankDay(PlayerState& state) const;
  void ScoreLevelCleared(PlayerState& state) const;
  void ScoreInvitee(PlayerState& state, std::int64_t now) const;
  // Yuan a rank of the table ("invite" or "point") earns; 0 outside every range.
  double RankReward(const std::string& type, std::int32_t rank) const;

  // The blind box: openings left today, the prize of an opening winning `boxes` for a video
  // of `worth` (0 when the player's ad level is 0), and the opening itself, which pays the
  // boxes drawn before it and draws the next.
  std::int32_t MysteryLeft(const PlayerState& state) const;
  std::int32_t MysteryPrize(const PlayerState& state, std::int32_t boxes, float worth) const;
  std::int32_t MysteryNext(PlayerState& state, std::mt19937_64& rng) const;
  Outcome MysteryOpen(PlayerState& state, float worth, std::mt19937_64& rng, std::int32_t& boxes) const;
  // The pool's share an opening of `boxes` winning boxes takes: all three win it.
  std::int64_t MysteryPoolShare(std::int32_t boxes) const;

  // The flash sale (server/rules/seckill_rules.cpp): the player's record at `now`, a
  // registration for the next round (free, or after a video), and a grab of packet `type`
  // 1 to 3, which hits (pays its one payment) when `takeWinner` still has a place among the
  // round's winners.
  CustomSeckillInfo SeckillView(PlayerState& state, std::int64_t now) const;
  Outcome SeckillRegister(PlayerState& state, std::int64_t now, bool ad, float worth) const;
  Outcome SeckillGrab(PlayerState& state, std::int64_t now, std::int32_t type, float worth,
                      const std::function<bool(std::int64_t round, std::int32_t type)>& takeWinner) const;
  // The round running at `now` (the one started last) and a round's start.
  std::int64_t SeckillRunning(std::int64_t now) const;
  std::int64_t SeckillStart(std::int64_t round) const;

  // Puts the player on a fresh level `level`, drawing its orders and red-packet amounts.
  void NewLevel(PlayerState& state, std::int32_t level, std::int64_t chips,
                std::mt19937_64& rng) const;

 private:
  // Counts one rewarded video; refuses once today's allowance is spent.
  Outcome CountVideo(PlayerState& state, float worth) const;
  void AddScore(PlayerState& state, std::int64_t points) const;
  const CashItem* CashTier(std::int32_t cashId) const;
  void SeckillDay(PlayerState& state, std::int64_t now) const;
  // The round the player may still grab in (registered, not grabbed, window open); 0 for none.
  std::int64_t SeckillMyRound(const PlayerState& state, std::int64_t now) const;
  static std::int32_t Grow(const GrowthRule& rule, std::int32_t level);
  static std::int32_t Draw(const std::vector<AmountBand>& bands, std::int64_t chips,
                           std::mt19937_64& rng);

  std::shared_ptr<const RulesConfig> rules_;
};

}  // namespace server
