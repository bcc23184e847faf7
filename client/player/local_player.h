#pragma once
// LocalPlayer: the client's copy of what the game server knows about the player, and every
// rule the panels derive from it (lives and the refill timer, red-packet and reward chips from
// ad worth, cash-out eligibility and video limits, test groups, the server's clock).
//
// Records arrive from the answers and are kept as received, shared with whoever else holds
// them. A null record never replaces a stored one, and a Balance, Game or Score received
// earlier than the stored copy (by local receipt time) never replaces it, so an answer that was
// parsed before a local reward cannot take the reward back. Every query answers a fixed
// default while its record is missing. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/config/reward_config.h"
#include "client/net/wire/records.h"

class LocalPlayer {
 public:
  // What the model reaches outside itself; start-up wires these to the device bridge and the
  // SDKs. Unset hooks are skipped (the device id then reads as empty).
  struct Hooks {
    std::function<std::string()> udid{};                       // the device id
    std::function<void(const std::string&)> setCrashUserId{};  // crash reporter's user id
    std::function<void()> requestConversionData{};             // attribution SDK, answer unused
    std::function<void()> refreshInviteRankConfig{};           // invite ranking, after config
  };
  static void SetHooks(Hooks hooks);

  // Forgets every record and the server-time offset, as in a fresh process (tests, bots that
  // run several sessions). The store keys stay.
  static void Clear();

  // ---- updates ----
  static void UpdateLoginData(const std::shared_ptr<LoginBean>& login);
  static void UpdateConfigData(const std::shared_ptr<ConfigBean>& config);
  static void UpdateBalance(const std::shared_ptr<Balance>& balance);
  static void UpdateGameInfo(const std::shared_ptr<Game>& game, bool rpChanged);
  static void UpdateScore(const std::shared_ptr<Score>& score);
  static void UpdateScoreNormal(int32_t count);
  static void UpdateCustomSign(const std::shared_ptr<CustomSign>& info);
  static void UpdateSignInfo(const std::shared_ptr<SignBean>& sign);
  static void UpdateCashInfo(const std::shared_ptr<CashBean>& cash);
  static void UpdateRedeemInfo(const std::shared_ptr<RedeemBean>& redeem);
  static void UpdateSpinInfo(const std::shared_ptr<SpinInfo>& spin);
  static void UpdateCustomSeckillInfo(const std::shared_ptr<CustomSeckillInfo>& info);
  static void UpdateBlindBox(const std::shared_ptr<BlindBox>& box);
  static void UpdateChipsBoxInfo(const std::shared_ptr<ChipsBoxInfo>& info);
  static void UpdateOnlineSmall(const std::shared_ptr<OnlineSmall>& online);
  static void UpdateTaskInfo(const std::shared_ptr<TaskInfo>& task);
  static void UpdateLifeBean(const std::shared_ptr<LifeBean>& life);
  // Null included: null clears the offline red packet.
  static void UpdateRpOfflineNormal(const std::shared_ptr<RpOfflineNormal>& record);
  static void UpdateTaskItemInfo(const std::shared_ptr<TaskItemInfo>& item);
  // The envelope's server time (Unix seconds) against the device clock now.
  static void UpdateServerTime(int64_t time);
  // A reward granted locally (a cut): chips to the score, money to the balance; no event.
  static void AddReward(const RewardConfig* config);
  // Money that AddReward put on the balance since start-up, 1/10000 yuan: the client's own
  // account of what its cuts were paid, for comparing with the server's ledger.
  static int64_t MoneyAdded();
  static void SetAutoCut(bool on);
  static void ClearAuthorization();

  // ---- stored records and properties (null / defaults while missing) ----
  static int64_t UserId();
  static const std::shared_ptr<Balance>& balance();
  static const std::shared_ptr<LifeBean>& life();
  static const std::shared_ptr<ConfigBean>& configBean();
  static const std::shared_ptr<LoginBean>& loginBean();
  static const std::shared_ptr<SignBean>& signBean();
  static const std::shared_ptr<Score>& score();
  static const std::shared_ptr<CashBean>& cashBean();
  static const std::shared_ptr<RedeemBean>& redeemBean();
  static const std::shared_ptr<SpinInfo>& spinInfo();
  static const std::shared_ptr<RpOfflineNormal>& rpOfflineNormal();
  static const std::shared_ptr<ChipsBoxInfo>& chipsBoxInfo();
  static const std::shared_ptr<OnlineSmall>& onlineSmall();
  static const std::shared_ptr<TaskInfo>& taskInfo();
  // The level's remaining red-packet amounts; shared with the Game record they came from.
  static const std::shared_ptr<std::vector<int32_t>>& rpNormal();
  static const std::shared_ptr<std::vector<int32_t>>& rpLarge();
  static const std::string& Country();
  static int32_t CountryCode();
  static bool AutoCut();
  static int64_t deltaTime();

  // ---- queries ----
  static int64_t GetUserId();
  static int32_t GetDate();
  static std::string GetAuthorization();
  static std::string GetHeadImg();
  static std::string GetNickName();
  static std::string GetUdid();
  static int64_t GetTimestamp();
  static int32_t GetTodayAdLeftChance();
  static int64_t GetChips();
  static int32_t GetAdLevel();
  static int32_t GetAdJudgeLevel();
  static int32_t GetNextRpNormal(float worth);
  static int32_t GetNextRpLarge(float worth);
  static int64_t GetScore();
  static int64_t GetTargetScore();
  static int32_t GetScoreRedPacketCount();
  static std::shared_ptr<Game> GameInfo();
  static int32_t GetLevel();
  static bool IsGameStarted();
  static int32_t GetAutoCutCount();
  static int32_t GetNewUserAutoCut();
  static int32_t GetAutoAdCount();
  static bool IsAutoCut();
  static RewardConfigPtr GetRewardConfig(int32_t id);
  static bool IsSignToday();
  static int32_t GetSignCount();
  static int32_t GetSignPosition();
  static wire::List<int32_t> GetSignItems();
  static int32_t GetSignStreakDays();
  static float GetSignAdRate();
  static int32_t GetSignFirstDayChips();
  static int32_t GetSignChipsByWorth(float worth);
  static wire::List<wire::Ptr<CashItem>> GetCashItems();
  static int32_t GetCashSurplusCount(int32_t id, bool downSearch);
  static bool IsCashEnough();
  static int32_t GetCashDayCount();
  static int32_t GetSelfCashAd();
  static float GetUserCashTotalMoney();
  static int32_t GetDailyCashCount();
  static int32_t GetCashAdLimit(int32_t cashId);
  static int32_t GetCashLeftAdLimit(int32_t cashId);
  static int32_t GetSurplusValue() { return 1000; }
  static bool IsCashNew();
  static bool IsLifeRemove();
  static std::string GetABTestGroup(const std::string& name);
  static bool IsSeckillEnable() { return false; }
  static bool IsInviteEnable() { return true; }
  static bool IsMysteryEnable() { return true; }
  static std::vector<wire::Ptr<RedeemItem>> GetRedeemItems();
  static std::string GetRedeemCash();
  static int32_t GetRedeemProgress();
  static int32_t GetRedeemItemCount(const std::string& id);
  static int32_t GetSpinLife();
  static bool IsSpinNextDouble();
  static int32_t GetSpinNextReward();
  static int32_t GetSpinNextRewardChips(int32_t order, bool doubled, float worth);
  static std::shared_ptr<CustomSign> GetCustomSign();
  static std::shared_ptr<CustomSeckillInfo> GetCustomSeckillInfo();
  static std::shared_ptr<BlindBox> GetBlindBox();
  static bool HasOffline();
  static int64_t GetOfflineChips();
  static bool HasChipsBoxChance();
  static int64_t GetChipsBoxChips();
  static int32_t GetChipsBoxKeyCount();
  static wire::List<int32_t> GetNextChipsBoxOrder();
  static wire::List<wire::Ptr<RewardInfo>> GetChipsBoxRewardInfos();
  static float GetPiggyRate();
  static int32_t GetOnlineSmallChance();
  static int32_t GetInlineSmallChips();
  static int32_t GetTaskSignTargetByLevel(int32_t level);
  static int32_t GetTaskAdTargetByLevel(int32_t level);
  static int32_t GetTaskIngotTargetByLevel(int32_t level);
  static int32_t GetTaskSpinTargetByLevel(int32_t level);
  static int32_t GetTaskScoresByLevel(int32_t level);
  static int32_t GetTaskScores();
  static std::shared_ptr<TaskProgress> GetTaskProgress();
  static bool GetTaskLevelCompleted(int32_t level);
  static bool IsTaskLevelCompleted(int32_t level, const TaskProgressInfo* info);
  static bool IsTaskLevelCanClaimd(int32_t target, int32_t level, const TaskProgressInfo* info);
  static int32_t GetTaskRedeemChipsByOrder(int32_t order);
  static int32_t GetTaskRedeemNeedByOrder(int32_t order);
  static bool IsTaskRedeemed(int32_t order);
  static int32_t GetLife();
  static int32_t GetMaxLife();
  static int32_t GetLifeCd();
  static int32_t GetNextLifeTime();
  static int32_t GetLifeAdLeftTimes();
  static std::shared_ptr<ConfigRefresh> GetConfigRefresh();
  static std::shared_ptr<InviteConfigBean> GetInviteConfig();

  // Store keys.
  static constexpr const char* kAuthKey = "player_auth";
  static constexpr const char* kAutoCutKey = "auto_cut";
  // Event bus keys.
  static constexpr const char* kBalanceChanged = "balance_changed";
  static constexpr const char* kCustomSignChanged = "customsign_changed";
  static constexpr const char* kAutoCutChanged = "autocut_changed";
};
