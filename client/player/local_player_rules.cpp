// LocalPlayer's derived rules: sign-in, cash-out, redeem, wheel, offline packet, piggy bank,
// tasks, lives and configuration lookups.
#include <algorithm>
#include <climits>
#include <cmath>

#include "client/player/local_player.h"
#include "client/player/local_player_state.h"

using local_player::S;

namespace {

// ceil in double, then clamped into [min, max] (min first, then max) without overflowing.
int32_t ClampChips(double value, int32_t min, int32_t max) {
  // Comparisons with NaN are false, so neither bound would catch one and the cast below would be
  // undefined.
  if (std::isnan(value)) value = 0;
  double chips = std::ceil(value);
  // If the bounds are reversed the maximum wins: value 0 with min 5 and max 3 gives 3.
  if (chips < min) chips = min;
  if (chips > max) chips = max;
  return static_cast<int32_t>(chips);
}

// The worth that scales rewards: none while the server gives the player no ad level.
float EffectiveWorth(float worth) { return LocalPlayer::GetAdLevel() != 0 ? worth : 0.0f; }

// Reads one entry by value. A missing list, a negative index and an index past the end all give
// the fallback. The index is 64-bit so callers can subtract one from an int32_t order without
// overflow.
template <class T>
T At(const wire::List<T>& list, int64_t index, T fallback) {
  if (!list || index < 0 || index >= static_cast<int64_t>(list->size())) return fallback;
  return (*list)[static_cast<size_t>(index)];
}

// The member pointer picks which target list to read, so the four task getters share these null
// checks. Levels index from zero: level 0 reads the first entry, and a level past the end reads as
// 0.
int32_t TaskTarget(wire::List<int32_t> TaskTargetConfig::*member, int32_t level) {
  const auto& config = S().configBean;
  if (!config || !config->task || !config->task->targets) return 0;
  return At((*config->task->targets).*member, level, 0);
}

// Redeem orders count from one, unlike task levels: order 1 reads index 0, while order 0 becomes
// -1 and gives null. The element type is spelled out because nullptr alone would deduce a
// conflicting type.
std::shared_ptr<TaskRedeemConfig> TaskRedeem(int32_t order) {
  const auto& config = S().configBean;
  if (!config || !config->task) return nullptr;
  return At<wire::Ptr<TaskRedeemConfig>>(config->task->redeem, int64_t{order} - 1, nullptr);
}


}  // namespace

// ---- sign-in ----

bool LocalPlayer::IsSignToday() { return S().signBean && S().signBean->sign_chance == 0; }
int32_t LocalPlayer::GetSignCount() { return S().signBean ? S().signBean->sign_count : 0; }
int32_t LocalPlayer::GetSignPosition() { return S().signBean ? S().signBean->position : 0; }
wire::List<int32_t> LocalPlayer::GetSignItems() { return S().signBean ? S().signBean->orders : std::nullopt; }
int32_t LocalPlayer::GetSignStreakDays() { return S().signBean ? S().signBean->sign_streak : 0; }

float LocalPlayer::GetSignAdRate() {
  const auto& config = S().configBean;
  return config && config->sign ? config->sign->ad_rate : 0.0f;
}

int32_t LocalPlayer::GetSignFirstDayChips() {
  const auto& config = S().configBean;
  return config && config->sign ? config->sign->first_day_chips : 0;
}

// Scales worth by the sign-in rate and 10000, rounds up, caps at the maximum and then raises to
// the minimum. Worth 0.125 at rate 0.5 makes 625, which a maximum of 500 cuts to 500. The minimum
// comes last, so it wins over a smaller maximum, the opposite of ClampChips. With ad level 0 the
// product is zero and a positive minimum is what remains.
int32_t LocalPlayer::GetSignChipsByWorth(float worth) {
  const auto& sign = S().signBean;
  if (!sign) return 0;
  const double c = std::ceil(static_cast<double>(EffectiveWorth(worth)) * GetSignAdRate() * 10000.0);
  // NaN has to become 0 here, because std::min keeps its first argument when the comparison fails
  // and would answer the maximum.
  const double capped = std::min<double>(sign->sign_max_chips, std::isnan(c) ? 0 : c);
  return static_cast<int32_t>(std::max<double>(sign->sign_min_chips, capped));
}

// ---- cash-out ----

wire::List<wire::Ptr<CashItem>> LocalPlayer::GetCashItems() {
  const auto& config = S().configBean;
  // Nullopt means there is no cash configuration, while an empty list means that it offered
  // nothing to show.
  if (!config || !config->cash) return std::nullopt;
  std::vector<wire::Ptr<CashItem>> items;
  for (const auto& option : *config->cash) {
    if (!option) continue;
    // Looks up the exact id only. Without a CashBean the surplus is 0, so just the options with a
    // daily reset stay listed.
    const int32_t surplus = GetCashSurplusCount(option->id, false);
    // Options without a daily reset disappear once used up; -1 marks an unlimited option.
    if (option->daily_reset <= 0 && !(surplus > 0 || surplus == -1)) continue;
    // The surplus goes into a clone because the option belongs to the stored configuration, which
    // other holders share.
    auto copy = option->Clone();
    copy->surplus = surplus;
    items.push_back(std::move(copy));
  }
  return items;
}

// Looks the id up as a decimal string and, with downSearch, steps down one id at a time. For id
// 502 with only 500 listed it tries 502, 501 and 500, then answers the count of 500. The lower
// bound is tested after the lookup, so 499 is the last key such a search tries. Missing records
// and unlisted ids read as 0, the same as a used-up option.
int32_t LocalPlayer::GetCashSurplusCount(int32_t id, bool downSearch) {
  const auto& cash = S().cashBean;
  if (!cash || !cash->count) return 0;
  for (int32_t key = id;; --key) {
    const auto it = cash->count->find(std::to_string(key));
    if (it != cash->count->end()) return it->second;
    // Tiers from 500 up share the count of the nearest lower tier the server lists.
    if (!downSearch || key < 500) return 0;
  }
}

bool LocalPlayer::IsCashEnough() { return GetChips() >= 3000; }
int32_t LocalPlayer::GetCashDayCount() { return S().cashBean ? S().cashBean->day_count : 0; }
int32_t LocalPlayer::GetSelfCashAd() { return S().cashBean ? S().cashBean->daily_ad_count : 0; }
float LocalPlayer::GetUserCashTotalMoney() { return S().cashBean ? S().cashBean->cash_total_money : 0.0f; }
int32_t LocalPlayer::GetDailyCashCount() { return S().cashBean ? S().cashBean->cash_daily_count : 0; }

int32_t LocalPlayer::GetCashAdLimit(int32_t cashId) {
  const auto& config = S().configBean;
  if (!config || !config->cash_ad) return 0;
  // Day counts above three share the last table: a count of 5 reads "day3", a count of 0 reads
  // "day0".
  const std::string key = "day" + std::to_string(std::min(GetCashDayCount(), 3));
  const auto day = config->cash_ad->find(key);
  if (day == config->cash_ad->end()) return 0;
  const auto limit = day->second.find(std::to_string(cashId));
  return limit == day->second.end() ? 0 : limit->second;
}

// Subtracts the player's daily ad count from the limit and stops at zero: limit 5 with 7 ads gives
// 0. A missing limit also gives 0, so a caller that must tell it from a used-up one has to ask
// GetCashAdLimit.
int32_t LocalPlayer::GetCashLeftAdLimit(int32_t cashId) {
  const int32_t limit = GetCashAdLimit(cashId);
  if (limit <= 0) return 0;
  return std::max(0, limit - GetSelfCashAd());
}

bool LocalPlayer::IsCashNew() { return GetABTestGroup("cash_line") == "B"; }
bool LocalPlayer::IsLifeRemove() { return GetABTestGroup("cost_life") == "B"; }

// Answers "X" when the login record, its tags or the name is missing. That differs from "B", so
// IsCashNew and IsLifeRemove stay false until the server assigns the group.
std::string LocalPlayer::GetABTestGroup(const std::string& name) {
  const auto& login = S().loginBean;
  if (!login || !login->abtest_tags) return "X";
  const auto it = login->abtest_tags->find(name);
  return it == login->abtest_tags->end() ? "X" : it->second;
}

// ---- redeem and wheel ----

std::vector<wire::Ptr<RedeemItem>> LocalPlayer::GetRedeemItems() {
  std::vector<wire::Ptr<RedeemItem>> items;
  const auto& config = S().configBean;
  if (!config || !config->redeem) return items;
  for (const auto& [order, item] : *config->redeem) {
    // Entries with nothing to redeem are left out, so a position in the result need not match the
    // order key.
    if (!item || !item->items || item->items->empty()) continue;
    // The map key is copied into the stored item itself, not a clone. The returned pointers share
    // the configuration's items, so a change made through them shows up in later calls.
    item->order = order;
    items.push_back(item);
  }
  return items;
}

std::string LocalPlayer::GetRedeemCash() { return S().redeemBean ? S().redeemBean->cash : std::string(); }
int32_t LocalPlayer::GetRedeemProgress() { return S().redeemBean ? S().redeemBean->redeem_progress : 0; }

int32_t LocalPlayer::GetRedeemItemCount(const std::string& id) {
  const auto& redeem = S().redeemBean;
  if (!redeem || !redeem->items) return 0;
  const auto it = redeem->items->find(id);
  return it == redeem->items->end() ? 0 : it->second;
}

int32_t LocalPlayer::GetSpinLife() { return S().spinInfo ? S().spinInfo->life : 0; }
bool LocalPlayer::IsSpinNextDouble() { return S().spinInfo && S().spinInfo->doubled == 1; }
int32_t LocalPlayer::GetSpinNextReward() { return S().spinInfo ? S().spinInfo->reward_order : 0; }

// Finds the wheel item by its order, held as text, and turns its amount into chips. An order that
// matches nothing leaves the amount at 0, so the result is then the lower limit.
int32_t LocalPlayer::GetSpinNextRewardChips(int32_t order, bool doubled, float worth) {
  const auto& config = S().configBean;
  if (!config || !config->spin || !config->spin->items) return 0;
  float amount = 0;
  const std::string key = std::to_string(order);
  for (const auto& item : *config->spin->items) {
    if (item && item->order == key) {
      amount = item->amount;
      break;
    }
  }
  // Doubling comes before rounding and limits, so a doubled reward still obeys the maximum: worth
  // 0.125 and amount 0.5 make 625, doubled 1250, and a maximum of 1000 gives 1000.
  const double c = (doubled ? 2.0 : 1.0) * (static_cast<double>(EffectiveWorth(worth)) * amount * 10000.0);
  // Without a configured limit the range is the non-negative int32_t values, which keeps the final
  // cast defined.
  int32_t min = 0;
  int32_t max = INT_MAX;
  if (config->chips_limit && config->chips_limit->rpf_normal) {
    min = config->chips_limit->rpf_normal->min;
    max = config->chips_limit->rpf_normal->max;
  }
  return ClampChips(c, min, max);
}

std::shared_ptr<CustomSign> LocalPlayer::GetCustomSign() { return S().customSign; }
std::shared_ptr<CustomSeckillInfo> LocalPlayer::GetCustomSeckillInfo() { return S().customSeckillInfo; }
std::shared_ptr<BlindBox> LocalPlayer::GetBlindBox() { return S().blindBox; }

// ---- offline packet, piggy bank, small online reward ----

bool LocalPlayer::HasOffline() { return S().rpOfflineNormal && S().rpOfflineNormal->count > 0 && GetLevel() > 1; }
int64_t LocalPlayer::GetOfflineChips() { return S().rpOfflineNormal ? S().rpOfflineNormal->chips : 0; }
bool LocalPlayer::HasChipsBoxChance() { return S().chipsBoxInfo && S().chipsBoxInfo->chance == 1; }
int64_t LocalPlayer::GetChipsBoxChips() { return S().chipsBoxInfo ? S().chipsBoxInfo->chips : 0; }
int32_t LocalPlayer::GetChipsBoxKeyCount() { return S().chipsBoxInfo ? S().chipsBoxInfo->key_count : 0; }
wire::List<int32_t> LocalPlayer::GetNextChipsBoxOrder() {
  return S().chipsBoxInfo ? S().chipsBoxInfo->next_reward : std::nullopt;
}

wire::List<wire::Ptr<RewardInfo>> LocalPlayer::GetChipsBoxRewardInfos() {
  const auto& config = S().configBean;
  // The lottery board has nine cells; any other count is a configuration the panel cannot lay out.
  if (!config || !config->chips_box || !config->chips_box->key_rewards || config->chips_box->key_rewards->size() != 9) {
    return std::nullopt;
  }
  return config->chips_box->key_rewards;
}

// Falls back to 0.9 rather than zero without a box configuration; a configured rate of 0 is
// returned as it is.
float LocalPlayer::GetPiggyRate() {
  const auto& config = S().configBean;
  return config && config->chips_box ? config->chips_box->rate : 0.9f;
}

int32_t LocalPlayer::GetOnlineSmallChance() { return S().onlineSmall ? S().onlineSmall->chance : 0; }
int32_t LocalPlayer::GetInlineSmallChips() { return S().onlineSmall ? S().onlineSmall->next : 0; }

// ---- tasks ----

int32_t LocalPlayer::GetTaskSignTargetByLevel(int32_t level) { return TaskTarget(&TaskTargetConfig::sign, level); }
int32_t LocalPlayer::GetTaskAdTargetByLevel(int32_t level) { return TaskTarget(&TaskTargetConfig::ad, level); }
int32_t LocalPlayer::GetTaskIngotTargetByLevel(int32_t level) { return TaskTarget(&TaskTargetConfig::ingot, level); }
int32_t LocalPlayer::GetTaskSpinTargetByLevel(int32_t level) { return TaskTarget(&TaskTargetConfig::spin, level); }

int32_t LocalPlayer::GetTaskScoresByLevel(int32_t level) {
  const auto& config = S().configBean;
  if (!config || !config->task) return 0;
  return At(config->task->scores, level, 0);
}

int32_t LocalPlayer::GetTaskScores() { return S().taskInfo ? S().taskInfo->score : 0; }
std::shared_ptr<TaskProgress> LocalPlayer::GetTaskProgress() { return S().taskInfo ? S().taskInfo->progress : nullptr; }

// All four tracks must have passed the level, and a missing track counts as not passed. The local
// progress pointer keeps the record alive while the loop uses raw pointers into it.
bool LocalPlayer::GetTaskLevelCompleted(int32_t level) {
  const auto progress = GetTaskProgress();
  if (!progress) return false;
  for (const auto* info : {progress->ad.get(), progress->ingot.get(), progress->sign.get(), progress->spin.get()}) {
    if (!IsTaskLevelCompleted(level, info)) return false;
  }
  return true;
}

// The track's own level is still open, hence the strict comparison: at info->level 2, levels 0 and
// 1 are completed and level 2 is not.
bool LocalPlayer::IsTaskLevelCompleted(int32_t level, const TaskProgressInfo* info) {
  return info && level < info->level;
}

// The value must reach both the caller's target and the record's own, and the level must not be
// one the track has passed. Value 6 with both targets 5 is claimable for level 1 while info->level
// is 1, but no longer once it is 2.
bool LocalPlayer::IsTaskLevelCanClaimd(int32_t target, int32_t level, const TaskProgressInfo* info) {
  return info && info->value >= target && info->value >= info->target && level >= info->level;
}

int32_t LocalPlayer::GetTaskRedeemChipsByOrder(int32_t order) {
  const auto redeem = TaskRedeem(order);
  return redeem ? redeem->reward_chips : 0;
}

int32_t LocalPlayer::GetTaskRedeemNeedByOrder(int32_t order) {
  const auto redeem = TaskRedeem(order);
  return redeem ? redeem->need : 0;
}

bool LocalPlayer::IsTaskRedeemed(int32_t order) {
  // Orders count from one here too, and a missing entry reads as not redeemed.
  return S().taskInfo && At(S().taskInfo->redeemed, int64_t{order} - 1, 0) == 1;
}

// ---- lives ----

int32_t LocalPlayer::GetLifeCd() {
  const auto& config = S().configBean;
  // INT_MAX stands for "no refill period" and keeps the divisor in GetLife and GetNextLifeTime
  // from being zero. A negative period passes through, so callers must test for it.
  if (!config || !config->life || config->life->cd == 0) return INT_MAX;
  return config->life->cd;
}

int32_t LocalPlayer::GetLife() {
  // Lives are computed from the time since the record's timestamp, not counted down in storage.
  // With cd 600, 1500 elapsed, a maximum of 5 and 1 extra, two refills plus the extra give 3.
  const auto& life = S().life;
  if (!life) return 0;
  const int64_t cd = GetLifeCd();
  // A negative cd (a broken configuration) refills nothing rather than counting backwards.
  const int64_t elapsed = GetTimestamp() - life->timestamp;
  int64_t refilled = cd > 0 ? elapsed / cd : 0;
  // The cap covers refills only. Extra lives are added afterwards and may lift the total above
  // maxLife: ten refills with a maximum of 5 and 1 extra give 6.
  refilled = std::min<int64_t>(refilled, S().maxLife);
  const int64_t lives = refilled + life->extra;
  return static_cast<int32_t>(std::clamp<int64_t>(lives, 0, INT_MAX));
}

// Gives the time left in the running refill period: with cd 600 and 1500 elapsed, 600 + 1200 -
// 1500 leaves 300, and exactly at 1200 a full 600 remains. It does not look at maxLife, so it
// keeps cycling when lives are full and callers must check that themselves. While the period is
// unset it counts down from INT_MAX.
int32_t LocalPlayer::GetNextLifeTime() {
  const auto& life = S().life;
  if (!life) return 0;
  const int64_t cd = GetLifeCd();
  if (cd <= 0) return 0;
  const int64_t elapsed = GetTimestamp() - life->timestamp;
  const int64_t next = cd + cd * (elapsed / cd) - elapsed;
  // A timestamp ahead of the clock makes elapsed negative and the sum larger than cd, so the
  // answer is held to one period.
  return static_cast<int32_t>(std::clamp<int64_t>(next, 0, cd));
}

int32_t LocalPlayer::GetMaxLife() { return S().maxLife; }
int32_t LocalPlayer::GetLifeAdLeftTimes() { return S().life ? S().life->ad_remain : 0; }

// ---- configuration ----

std::shared_ptr<ConfigRefresh> LocalPlayer::GetConfigRefresh() {
  return S().configBean ? S().configBean->refresh : nullptr;
}

std::shared_ptr<InviteConfigBean> LocalPlayer::GetInviteConfig() {
  return S().configBean ? S().configBean->custom_invite : nullptr;
}
