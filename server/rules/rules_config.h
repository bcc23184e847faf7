#pragma once
// The game server's rules: the values behind every decision of GameRules and the ConfigBean
// the client receives. Read from a JSON file, or the built-in development rules.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/net/wire/activity_records.h"
#include "client/net/wire/config_bean.h"
#include "client/net/wire/player_records.h"
#include "server/rules/seckill_rules.h"

namespace server {

// Amounts of the level's red packets while the balance is below `below` (the last band has no
// bound); each amount is drawn uniformly from [min, max].
struct AmountBand {
  std::int64_t below = -1;  // -1: no upper bound
  std::int32_t min = 0;
  std::int32_t max = 0;
};

struct GrowthRule {
  std::int32_t first = 0;
  std::int32_t everyLevels = 1;  // one more every this many levels
  std::int32_t max = 0;
  std::int32_t fromLevel = 1;    // none before this level
};

// The small target: one reward a claim, `chips[i]` for the day's claim i, at most one a
// `cooldownSeconds`; the list's length is the day's allowance.
struct OnlineSmallRules {
  std::vector<std::int32_t> chips;
  std::int64_t cooldownSeconds = 60;
};

// Cash-out: the tiers are the configuration's `cash` list. A tier with `daily_reset` above 0
// may be withdrawn that many times a day; any other tier `lifetimeCounts[id]` times in all.
struct CashRules {
  std::int32_t dailyCount = 10;  // withdrawals a day, all tiers together
  std::map<std::int32_t, std::int32_t> lifetimeCounts;
  // Tiers from this id on need the tier below them used up first.
  std::int32_t earlierFirstFrom = 502;
};

// Daily sign-in: the slots shown (one value each) and the bounds of a video's reward.
struct SignRules {
  std::vector<std::int32_t> orders;
  std::int32_t minChips = 100;
  std::int32_t maxChips = 3000;
};

// The lucky wheel: the chance of each order 1..n (weights), of a doubled next spin, and the
// order a player's first spin lands on. The order `noRewardOrder` pays nothing.
struct SpinRules {
  std::vector<std::int32_t> weights;
  double doubledShare = 0.2;
  std::int32_t firstOrder = 1;
  std::int32_t noRewardOrder = 6;
};

// The streak check-in: a day counts once the wheel was spun `spinsPerDay` times that day;
// missing a day starts the streak again. Each milestone pays its cash once.
struct CustomSignRules {
  std::int32_t spinsPerDay = 3;
  struct Milestone {
    std::int32_t dayCount = 0;
    std::string cash;  // yuan, as the panel shows it
  };
  std::vector<Milestone> milestones;
};

// The piggy bank: a share of every red packet cut goes into the box as well, which can be
// emptied once a day for `config.chips_box.rate` of it; every cleared level gives lottery
// tickets, each drawing one of the nine `key_rewards` (by `weights`), drawn `lookahead` ahead.
struct ChipsBoxRules {
  double fillShare = 0.1;
  std::int64_t minChips = 100;
  std::int32_t keysPerLevel = 1;
  std::vector<std::int32_t> weights;
  std::int32_t lookahead = 25;
};

// Collection exchanges: each adds its `progress` percent and `cashPerExchange` yuan of rebate
// money; at 100 percent the rebate money, once at least `minCash`, can be withdrawn.
struct RedeemRules {
  double cashPerExchange = 0.1;
  double minCash = 0.3;
};

// Invitations: the address each player shares is `urlBase` (the serving host when empty)
// followed by "invite/" and the player's code. A visit there is held for `landingSeconds`
// for the next new player from the visitor's address. An invitee counts once it cleared
// `activeLevels` levels; the inviter earns `config.custom_invite.cash_rate` of the yuan its
// counted invitees' videos are worth. Each withdrawal tier of `config.custom_invite.redeem`
// may be taken `redeemDailyCount` times a day; task rewards add to the commission.
struct InviteRules {
  std::string urlBase;
  std::int64_t landingSeconds = 3600;
  std::int32_t activeLevels = 3;
  std::int32_t redeemDailyCount = 1;
  std::int32_t listLimit = 200;  // invitees shown and paid for, the earliest first
  std::int32_t historyDays = 30;  // days of commission kept per invitee
};

// The daily rankings: "point" by levels cleared that server day, "invite" by invitees bound
// that day; ties go to whoever reached the score first. A list page stays valid for
// `cacheSeconds`; each table pays `amount` yuan to the ranks `first` to `last`.
struct RankRules {
  std::int32_t cacheSeconds = 60;
  std::int32_t perPage = 100;
  std::int32_t listed = 500;  // ranks listed at most
  struct Reward {
    std::int32_t first = 0;
    std::int32_t last = 0;
    double amount = 0;
  };
  std::vector<Reward> invite;
  std::vector<Reward> point;
};

// The blind box: `dailyOpenings` a server day, each after a video; the boxes an opening wins
// (1 to 3) are drawn ahead by `weights`; it pays ⌈worth × 10000 × factor⌉ by the `ad2chips`
// table of that count, as the panel computes it. `pool` is the prize pool the panel shows; an
// opening that wins all three boxes also takes `poolPercent` of it, and the latest
// `historyLimit` such winners are listed.
struct MysteryRules {
  std::int32_t dailyOpenings = 5;
  std::vector<std::int32_t> weights{60, 30, 10};
  std::int32_t pool = 10000000;
  double poolPercent = 1;
  std::int32_t historyLimit = 20;
  std::map<std::string, BlindBoxChips> ad2chips;  // "1", "2", "3"
};

struct RulesConfig {
  // Clock and memory.
  std::int32_t timezoneOffsetHours = 8;
  std::int32_t tokenDays = 30;
  std::int32_t replyMemoryHours = 48;
  std::int32_t timestampWindowSeconds = 86400;

  // Storage and abuse limits.
  std::int32_t reportDays = 30;           // reports are kept this long, then purged
  std::int32_t tokenGraceSeconds = 300;   // a replaced token still serves requests in flight
  // Token buckets: `burst` at once, refilled by `perHour` an hour; 0 per hour turns one off.
  struct Limit {
    std::int32_t burst = 0;
    std::int32_t perHour = 0;
  };
  Limit loginsPerDevice{30, 600};
  Limit loginsPerAddress{600, 36000};
  Limit newPlayersPerAddress{200, 1200};

  // Accounts.
  std::string wechatTestPrefix = "test_";
  std::map<std::string, std::vector<std::string>> abtests;  // test name -> groups

  // Lives and videos.
  std::int32_t lifeDailyAds = 5;
  std::int32_t dailyVideos = 100;
  std::int32_t autoCutNewUser = 2;
  std::int32_t autoCutPerSwitch = 3;
  std::int32_t autoCutDailyAds = 5;

  // Levels.
  GrowthRule flyerGroups{4, 2, 12, 1};
  GrowthRule fixities{1, 5, 3, 2};
  bool firstLevelRedPacket = true;  // level 1 opens with a group that holds a red packet
  std::vector<AmountBand> rpNormalBands;
  std::vector<AmountBand> rpLargeBands;
  std::vector<std::int32_t> flyerPaths;        // ids the client's catalogue holds
  std::vector<std::int32_t> fixityPlacements;

  // Score red packet.
  std::int64_t scoreFirstTarget = 500;
  std::int64_t scoreTargetStep = 100;

  // Offline red packet.
  std::int64_t offlineAfterSeconds = 3600;
  std::int64_t offlineChips = 300;

  OnlineSmallRules onlineSmall;
  CashRules cash;
  SignRules sign;
  SpinRules spin;
  CustomSignRules customSign;
  ChipsBoxRules chipsBox;
  RedeemRules redeem;
  InviteRules invite;
  RankRules rank;
  MysteryRules mystery;
  SeckillRules seckill;
  // New-user tasks: the item ids that count as gold ingots cut, and the first day whose task
  // claims need a video (0-based).
  std::vector<std::int32_t> taskIngotItems{1019};
  std::int32_t taskVideoFromDay = 2;
  std::int64_t finalTargetChips = 1000000;  // the long-term goal the final target measures

  // Verification: every this many ad rewards a point is demanded; 0 never.
  std::int32_t verificationEveryAds = 0;

  // Balance defaults and the ad2chips rule per test group.
  std::int32_t balanceRpNormal = 100;
  std::int32_t balanceRpLarge = 500;
  std::map<std::string, std::shared_ptr<Ad2Chips>> ad2chips;

  std::shared_ptr<ConfigBean> config;  // sent to the client as is, `refresh` filled per answer

  // Items of one flyer path / fixity placement: item id -> how many the group holds.
  const wire::OrderedMap<std::int32_t>* FlyerItems(std::int32_t pathId) const;
  const wire::OrderedMap<std::int32_t>* FixityItems(std::int32_t placementId) const;
};

// Parses the rules text; on a fault answers null and the reason in *error.
std::shared_ptr<RulesConfig> ParseRules(const std::string& text, std::string* error);
// The rules used without a --config file.
const std::string& DevelopmentRulesText();
// Checks that the rules fit together and name only ids that the catalogue lists; empty when
// sound, otherwise one line per fault.
std::vector<std::string> ValidateRules(const RulesConfig& rules);

}  // namespace server
