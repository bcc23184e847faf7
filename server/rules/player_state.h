#pragma once
// What the game server keeps per player beyond the balance (which lives in the store's row,
// next to its ledger). Kept as one JSON document so the rules can grow without a migration;
// fields missing from an older document read as their defaults.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace server {

struct LevelState {
  std::int32_t level = 1;
  std::int32_t start = 0;  // 1 once the level's life was spent
  std::vector<std::int32_t> orders;       // flyer path ids, one per flyer group
  std::vector<std::int32_t> fixedOrders;  // fixity placement ids
  std::int32_t position = 0;              // largest flyer position reported
  std::int32_t fixedPosition = 0;         // largest fixity position reported
  std::vector<std::int32_t> rpNormal;     // amounts of the level's normal red packets, in order
  std::vector<std::int32_t> rpLarge;
  std::int32_t rpNormalUsed = 0;  // how many of rpNormal were paid
  std::int32_t rpLargeUsed = 0;
  std::vector<std::int32_t> creditedFlyers;  // positions whose cuts were paid
  std::vector<std::int32_t> creditedFixed;
};

// Invitations: whom the player came through and whom they brought, the videos that earn the
// inviter's commission, and what the inviter took of it.
struct InviteState {
  std::int64_t invitedBy = 0;  // the inviter's player id; 0: none, and never set twice
  std::vector<std::int64_t> invitees;  // in the order they arrived
  double videoWorth = 0;  // yuan of every rewarded video the player watched
  std::map<std::string, double> worthByDay;  // day number -> yuan of that day's videos (recent days)
  double withdrawn = 0;   // commission yuan taken out (withdrawals and those still pending)
  double bonus = 0;       // task rewards added to the commission, yuan
  std::map<std::string, std::int32_t> redeemToday;  // tier -> withdrawals today
  std::vector<std::int32_t> smallClaimed;  // small-task keys claimed
  std::int32_t largeClaimed = 0;
};

// The daily rankings: the player's scores of its last day seen and the day before.
struct RankState {
  std::int32_t day = 0;  // server day of `points` and `invites`
  std::int32_t points = 0;   // levels cleared that day
  std::int32_t invites = 0;  // invitees bound that day
  std::int32_t yesterdayPoints = 0;
  std::int32_t yesterdayInvites = 0;
};

// The blind box: openings used today and how many boxes the next opening wins (drawn ahead).
struct MysteryState {
  std::int32_t openedToday = 0;
  std::int32_t next = 0;  // 0: not drawn yet
};

// The flash sale: today's registrations (free ones among them), the round registered for and
// the last round grabbed in.
struct SeckillState {
  std::int32_t day = 0;
  std::int32_t registeredToday = 0;
  std::int32_t freeToday = 0;
  std::int64_t round = 0;
  std::int64_t grabbed = 0;
};

struct PlayerState {
  std::string country = "CN";
  std::int32_t countryCode = 86;
  std::map<std::string, std::string> abtest;  // test name -> group, assigned once
  std::string nickname;                       // WeChat profile, empty for guests
  std::string headimgurl;
  std::string unionid;

  std::int32_t day = 0;  // server day number (yyyyMMdd) of the daily counters below
  std::int32_t yesterday = 0;  // the server day before `day`
  std::int32_t dayCount = 1;  // days the player has been seen on
  std::int32_t videosToday = 0;
  std::int32_t lifeAdsToday = 0;
  std::int32_t autoAdsToday = 0;

  std::int64_t lifeTimestamp = 0;  // lives refill from here, one per cd
  std::int32_t lifeExtra = 0;

  std::int32_t autoCut = 0;  // levels of automatic cutting left
  std::int32_t newUserCut = 0;

  std::int64_t scoreValue = 0;
  std::int64_t scoreTarget = 0;
  std::int32_t scoreLevel = 1;
  std::int32_t scoreNormal = 0;  // score red packets waiting

  std::int32_t clearedLevel = 0;  // last level completed
  std::int32_t endAdLevel = 0;    // last level whose level-clear red packet was paid

  std::int32_t offlineCount = 0;
  std::int64_t offlineChips = 0;
  std::int64_t lastSeen = 0;

  std::int64_t verificationSeed = 0;  // non-zero: ad rewards must carry the point
  std::int32_t adsSinceCheck = 0;
  float recentWorth = 0;

  std::int32_t onlineSmallToday = 0;  // small-target rewards claimed today
  std::int64_t onlineSmallAt = 0;     // when the last one was claimed

  std::int32_t signCount = 0;   // daily sign-ins in all
  std::int32_t signDay = 0;     // server day of the last one
  std::int32_t signStreak = 0;  // days signed in a row, up to signDay

  std::int32_t spinsToday = 0;
  std::int32_t spinOrder = 0;    // the next spin's reward order; 0: the rules' first order
  std::int32_t spinDoubled = 0;  // 1: the next spin pays double

  std::int32_t customSignDays = 0;     // streak days reached
  std::int32_t customSignLastDay = 0;  // server day last counted toward the streak
  std::vector<std::int32_t> customSignClaimed;  // milestone orders paid

  std::map<std::string, std::int32_t> cashToday;  // tier id -> withdrawals today
  std::map<std::string, std::int32_t> cashEver;   // tier id -> withdrawals in all
  std::int32_t cashDailyCount = 0;
  double cashDailyMoney = 0;
  double cashTotalMoney = 0;

  std::int64_t boxChips = 0;  // in the piggy bank
  std::int32_t boxDay = 0;    // server day it was last emptied
  std::int32_t boxKeys = 0;   // lottery tickets
  std::vector<std::int32_t> boxNext;  // the next lottery outcomes, as reward orders

  std::map<std::string, std::int32_t> collected;  // item id -> cut and not yet exchanged
  std::int32_t redeemProgress = 0;                 // percent toward the rebate withdrawal
  double redeemCash = 0;                           // rebate money, yuan

  std::int32_t videosTotal = 0;  // rewarded videos ever
  std::int32_t spinsTotal = 0;
  std::int32_t ingotsCut = 0;
  std::vector<std::int32_t> taskLevels;  // days claimed of tasks 1 to 4 (sign, ad, ingot, spin)
  std::int32_t taskScore = 0;            // contribution points
  std::vector<std::int32_t> taskRedeemed;  // redemption orders taken

  InviteState invite;
  RankState rank;
  MysteryState mystery;
  SeckillState seckill;

  LevelState game;
  // The level last cleared, as it stood then: a group whose report reaches the server after
  // the report that cleared its level is still paid against it.
  LevelState cleared;
};

std::string SerializeState(const PlayerState& state);
// The same document through the general JSON writer; the fast writer above must agree with it.
std::string SerializeStateGeneric(const PlayerState& state);
// Unreadable text gives the defaults; the caller decides whether that is a fault.
bool ParseState(const std::string& text, PlayerState& out);

}  // namespace server
