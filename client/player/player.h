#pragma once
// Player: the single entry point to what the device itself remembers: sound and vibration,
// guides shown, per-day counts, rewarded videos skipped in a row, the collection tally and the
// local sign-in cycle. Restored once on first use and saved after every change, so the store
// always holds the latest state. The live balance, chips and level are the server's
// (LocalPlayer); the stateless money operations below exist for callers written against them.

#include <cstdint>
#include <functional>
#include <memory>

#include "client/config/reward_config.h"
#include "client/player/account.h"
#include "client/player/ad_trigger.h"
#include "client/player/collections.h"
#include "client/player/sign_in_data.h"
#include "client/player/slots_limit.h"

class Player {
 public:
  // Where a slot reward goes beyond the tally: the HUD's collection gain and the game
  // controller's reward handling. Their modules register them; unset ones are skipped.
  struct RewardHandlers {
    std::function<void(int32_t collectionType, int32_t amount)> showCollectionGain;
    std::function<void(const RewardConfig& reward)> handleReward;
  };
  static void SetRewardHandlers(RewardHandlers handlers);

  // The instance; restored from the store on first use.
  static Player& Get();
  // Drops the instance without touching the store; the next Get() restores it again, as a new
  // process would (restart tests, bots).
  static void Release();

  void Init();

  static bool IsSFX();
  static void SetSFX(bool on);
  static bool IsVib();
  static void SetVib(bool on);
  static void SetGuide(int32_t order);
  static bool IsGuide(int32_t order);

  static int32_t GetTodaySlotsLimit(int32_t id);
  static void IncreaseTodaySlotsLimit(int32_t id);
  static int32_t GetInvite();
  static void IncreaseInvite();
  static void IncreaseNoVideo();
  static void ResetNoVideo();
  static bool GetNoVideoInter();
  static bool TriggerNoVideo();

  static void IncreaseCollection(int32_t type);
  static int32_t GetCollectionCount(int32_t type);
  static void AddCollectionCount(int32_t type, int32_t n);
  static void SetCollectionCount(int32_t type, int32_t n);

  static bool IsSignOfDay(int32_t day);
  static bool IsSignToday();
  static bool Sign();
  static void ClaimBox(int32_t i);
  static bool IsBoxClaimed(int32_t i);
  static bool CanClaimBox();
  static int32_t GetSignMonth();
  static int32_t GetRangeDaysFromFrist();
  static int32_t GetSignTimes();
  static bool IsBoxFirstClaimed(int32_t i);
  static void ClaimBoxFirst(int32_t i);
  static void ResetSign();
  static void ResetSignBox();

  // A slot-machine reward: collection pieces to the tally, a trash can or pig fixity adds its
  // collection piece, then the game's reward handling.
  static void AddReward(const RewardConfig& config);

  // Kept without state: the live values are the server's.
  static float GetMoney() { return 0; }
  static int32_t GetChips() { return 0; }
  static int32_t GetLevel() { return 0; }
  static int32_t GetTodayLevel() { return 0; }
  static int32_t GetTodayStartLevel() { return 0; }
  static int32_t GetSlotsTimes() { return 0; }
  static void AddMoney(float) {}
  static void AddChips(int32_t) {}
  static void IncreaseLevel() {}
  static void IncreaseTodayStartLevel() {}
  static void IncreaseSlotsTimes() {}
  static void WatchVideo() {}
  static void WatchInter() {}
  static void IncreaseCompletedInterShow() {}
  static bool OnLevelComplete() { return false; }
  static bool OnFailedNoThanks() { return false; }
  static bool OnGameOuterPause() { return false; }
  static bool OnGameInnerPause() { return false; }

  Account account;
  SlotsLimit slotsLimit;
  AdTrigger adTrigger;
  Collections collections;
  SignInData signInData;
};
