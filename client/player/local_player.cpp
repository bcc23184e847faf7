/*
 * Holds the player's session in one shared state: the Update methods put server records into it,
 * and the getters read them back with defaults for what has not arrived. A login answer fans out
 * to the smaller Update methods, which also work on their own. Balance, game and score are
 * compared by timestamp, so a record received before a local change cannot undo it. Rewards and
 * red packets change the stored records in place. The login token and the auto-cut switch are also
 * kept in the key-value store, to outlast a restart.
 */
#include "client/player/local_player.h"

#include "client/player/local_player_state.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "client/config/collection_type.h"
#include "client/net/wire/local_clock.h"
#include "client/ui/messenger.h"
#include "client/util/time_utils.h"
#include "engine/core/time.h"
#include "engine/storage/key_value_store.h"

using local_player::S;
using local_player::Store;

namespace {

// Records are stamped on receipt with the engine's real-time clock (virtual in tests and bots),
// installed as soon as the model is linked in, before any answer can be read.
const bool kReceiptClockInstalled = [] {
  wire::LocalClock::SetSource([] { return engine::Time::realtimeSinceStartupAsDouble(); });
  return true;
}();



// A stored record stays when it was received (or changed here) later than the new one.
template <class R>
bool IsOlder(const std::shared_ptr<R>& incoming, const std::shared_ptr<R>& stored) {
  // Only a strictly later stamp keeps the stored record, so an equal stamp, or the same object
  // passed again, goes through. Callers check the incoming record for null first, because it is
  // dereferenced here.
  return stored && stored->timestamp > incoming->timestamp;
}

// The list inside a record, shared with that record so that consuming an amount here consumes
// it there too; null when the record has no list.
std::shared_ptr<std::vector<int32_t>> SharedList(const std::shared_ptr<Game>& game, wire::List<int32_t>& list) {
  if (!list) return nullptr;
  // The aliasing constructor points at the list but shares ownership of the game, so the list
  // stays valid after another game replaces this one in the state.
  return std::shared_ptr<std::vector<int32_t>>(game, &*list);
}

// Every level of the configuration may be absent; the fallback of 0 to INT_MAX then sets no
// practical upper limit.
std::pair<int32_t, int32_t> NormalChipsLimit() {
  const auto& config = S().configBean;
  if (config && config->chips_limit && config->chips_limit->rpf_normal) {
    return {config->chips_limit->rpf_normal->min, config->chips_limit->rpf_normal->max};
  }
  return {0, INT_MAX};
}

std::pair<int32_t, int32_t> LargeChipsLimit() {
  const auto& config = S().configBean;
  if (config && config->chips_limit && config->chips_limit->rpf_large) {
    return {config->chips_limit->rpf_large->min, config->chips_limit->rpf_large->max};
  }
  return {0, INT_MAX};
}

}  // namespace

void LocalPlayer::SetHooks(Hooks hooks) { S().hooks = std::move(hooks); }

void LocalPlayer::Clear() {
  // The hooks must be moved out before the reset, or the fresh state would drop them. The
  // key-value store is not touched, so a saved token can still be found by GetAuthorization
  // afterwards.
  Hooks hooks = std::move(S().hooks);
  S() = local_player::State{};
  S().hooks = std::move(hooks);
}

// ---------------------------------------------------------------------------------------------
// Updates

void LocalPlayer::UpdateLoginData(const std::shared_ptr<LoginBean>& login) {
  if (!login) return;
  auto& s = S();
  s.loginBean = login;
  s.userId = login->user_id;
  if (s.hooks.setCrashUserId) s.hooks.setCrashUserId(std::to_string(login->user_id));
  s.authorization = login->authorization;
  Store().SetString(kAuthKey, login->authorization);
  if (s.hooks.requestConversionData) s.hooks.requestConversionData();
  UpdateBalance(login->balance);
  s.country = login->country;
  s.countryCode = login->country_code;
  s.date = login->date;
  UpdateLifeBean(login->life);
  UpdateSignInfo(login->sign);
  UpdateCashInfo(login->cash);
  UpdateRedeemInfo(login->redeem);
  // Passing true makes the login's red packet lists replace the ones in use.
  UpdateGameInfo(login->game, true);
  UpdateChipsBoxInfo(login->chips_box);
  UpdateOnlineSmall(login->online_small);
  UpdateTaskInfo(login->task);
  // The switch comes from the device, not from the login answer; a missing key means off.
  s.autoCut = Store().GetInt(kAutoCutKey, 0) == 1;
}

void LocalPlayer::UpdateConfigData(const std::shared_ptr<ConfigBean>& config) {
  if (!config) return;
  auto& s = S();
  s.configBean = config;
  // Both the configuration and the life limit are in place before the hook runs, so a hook that
  // reads them sees the new values.
  s.maxLife = config->life ? config->life->max : 0;
  if (s.hooks.refreshInviteRankConfig) s.hooks.refreshInviteRankConfig();
}

void LocalPlayer::UpdateBalance(const std::shared_ptr<Balance>& balance) {
  if (!balance || IsOlder(balance, S().balance)) return;
  S().balance = balance;
  Messenger::Send(kBalanceChanged);
}

void LocalPlayer::UpdateGameInfo(const std::shared_ptr<Game>& game, bool rpChanged) {
  // An older game is refused whole, so its score, red packet count and lists are not applied
  // either. UpdateScore compares again because the score carries its own timestamp.
  if (!game || IsOlder(game, S().game)) return;
  auto& s = S();
  s.game = game;
  UpdateScore(game->rp_score);
  UpdateScoreNormal(game->rp_score_normal);
  // When false, the lists still point into the earlier game and amounts already paid out do not
  // come back. When true, a game without a list sets it to null, and GetRewardConfig then falls
  // back to the configured scores.
  if (rpChanged) {
    s.rpLarge = SharedList(game, game->rp_large);
    s.rpNormal = SharedList(game, game->rp_normal);
  }
}

void LocalPlayer::UpdateScore(const std::shared_ptr<Score>& score) {
  if (!score || IsOlder(score, S().score)) return;
  S().score = score;
  Messenger::Send(kBalanceChanged);
}

void LocalPlayer::UpdateScoreNormal(int32_t count) { S().scoreNormal = count; }

void LocalPlayer::UpdateCustomSign(const std::shared_ptr<CustomSign>& info) {
  if (!info) return;
  S().customSign = info;
  Messenger::Send(kCustomSignChanged);
}

// From here to UpdateLifeBean, a null record means the answer had nothing to say and the stored
// one stays. No timestamps are compared, so the last call wins.
void LocalPlayer::UpdateSignInfo(const std::shared_ptr<SignBean>& sign) {
  if (sign) S().signBean = sign;
}
void LocalPlayer::UpdateCashInfo(const std::shared_ptr<CashBean>& cash) {
  if (cash) S().cashBean = cash;
}
void LocalPlayer::UpdateRedeemInfo(const std::shared_ptr<RedeemBean>& redeem) {
  if (redeem) S().redeemBean = redeem;
}
void LocalPlayer::UpdateSpinInfo(const std::shared_ptr<SpinInfo>& spin) {
  if (spin) S().spinInfo = spin;
}
void LocalPlayer::UpdateCustomSeckillInfo(const std::shared_ptr<CustomSeckillInfo>& info) {
  if (info) S().customSeckillInfo = info;
}
void LocalPlayer::UpdateBlindBox(const std::shared_ptr<BlindBox>& box) {
  if (box) S().blindBox = box;
}
void LocalPlayer::UpdateChipsBoxInfo(const std::shared_ptr<ChipsBoxInfo>& info) {
  if (info) S().chipsBoxInfo = info;
}
void LocalPlayer::UpdateOnlineSmall(const std::shared_ptr<OnlineSmall>& online) {
  if (online) S().onlineSmall = online;
}
void LocalPlayer::UpdateTaskInfo(const std::shared_ptr<TaskInfo>& task) {
  if (task) S().taskInfo = task;
}
void LocalPlayer::UpdateLifeBean(const std::shared_ptr<LifeBean>& life) {
  if (life) S().life = life;
}

void LocalPlayer::UpdateRpOfflineNormal(const std::shared_ptr<RpOfflineNormal>& record) {
  // Unlike its neighbours this accepts null, which clears the stored record.
  S().rpOfflineNormal = record;
}

// Changes one task's value inside the stored task record, so everyone holding that record sees it.
// A name outside the four below, or a task without a progress entry, changes nothing.
void LocalPlayer::UpdateTaskItemInfo(const std::shared_ptr<TaskItemInfo>& item) {
  const auto& task = S().taskInfo;
  if (!item || !task || !task->progress) return;
  const auto& progress = *task->progress;
  const std::shared_ptr<TaskProgressInfo>* target = nullptr;
  if (item->name == "ad") target = &progress.ad;
  else if (item->name == "sign") target = &progress.sign;
  else if (item->name == "ingot") target = &progress.ingot;
  else if (item->name == "spin") target = &progress.spin;
  if (target && *target) (*target)->value = item->amount;
}

// Stores the offset from the local clock, which GetTimestamp adds back: server time 1000 at local
// time 940 gives 60, so local time 950 later reads as 1010.
void LocalPlayer::UpdateServerTime(int64_t time) { S().deltaTime = time - TimeUtils::GetTimeStamp(); }

// A Chips reward goes to the score, while a Money reward goes to the chips of the balance. If that
// record has not arrived yet, the reward is not credited.
void LocalPlayer::AddReward(const RewardConfig* config) {
  if (!config) return;
  auto& s = S();
  // The cast drops the fraction, so an amount of 2.9 credits 2.
  const auto amount = static_cast<int64_t>(config->rewardAmount);
  if (config->Is(RewardType::Chips)) {
    if (!s.score) return;
    s.score->value += amount;
    // The new stamp makes IsOlder refuse a score received before this credit, which would
    // otherwise erase it.
    s.score->UpdateTime();
  } else if (config->Is(RewardType::Money)) {
    if (!s.balance) return;
    const int64_t before = s.balance->chips;
    s.balance->chips += amount;
    s.balance->UpdateTime();
    // What the balance really gained, not what was meant: a credit that went nowhere counts 0.
    s.moneyAdded += s.balance->chips - before;
  }
}

int64_t LocalPlayer::MoneyAdded() { return S().moneyAdded; }

void LocalPlayer::SetAutoCut(bool on) {
  S().autoCut = on;
  Store().SetInt(kAutoCutKey, on ? 1 : 0);
  Messenger::Send(kAutoCutChanged);
}

void LocalPlayer::ClearAuthorization() {
  // Both copies have to go: with the stored one left behind, the next GetAuthorization would load
  // the token again.
  Store().DeleteKey(kAuthKey);
  S().authorization.reset();
}

// ---------------------------------------------------------------------------------------------
// Stored records

int64_t LocalPlayer::UserId() { return S().userId; }
// These accessors return references into the shared state, so a later update or Clear changes what
// they refer to; copy the pointer to hold on to a particular record.
const std::shared_ptr<Balance>& LocalPlayer::balance() { return S().balance; }
const std::shared_ptr<LifeBean>& LocalPlayer::life() { return S().life; }
const std::shared_ptr<ConfigBean>& LocalPlayer::configBean() { return S().configBean; }
const std::shared_ptr<LoginBean>& LocalPlayer::loginBean() { return S().loginBean; }
const std::shared_ptr<SignBean>& LocalPlayer::signBean() { return S().signBean; }
const std::shared_ptr<Score>& LocalPlayer::score() { return S().score; }
const std::shared_ptr<CashBean>& LocalPlayer::cashBean() { return S().cashBean; }
const std::shared_ptr<RedeemBean>& LocalPlayer::redeemBean() { return S().redeemBean; }
const std::shared_ptr<SpinInfo>& LocalPlayer::spinInfo() { return S().spinInfo; }
const std::shared_ptr<RpOfflineNormal>& LocalPlayer::rpOfflineNormal() { return S().rpOfflineNormal; }
const std::shared_ptr<ChipsBoxInfo>& LocalPlayer::chipsBoxInfo() { return S().chipsBoxInfo; }
const std::shared_ptr<OnlineSmall>& LocalPlayer::onlineSmall() { return S().onlineSmall; }
const std::shared_ptr<TaskInfo>& LocalPlayer::taskInfo() { return S().taskInfo; }
const std::shared_ptr<std::vector<int32_t>>& LocalPlayer::rpNormal() { return S().rpNormal; }
const std::shared_ptr<std::vector<int32_t>>& LocalPlayer::rpLarge() { return S().rpLarge; }
const std::string& LocalPlayer::Country() { return S().country; }
int32_t LocalPlayer::CountryCode() { return S().countryCode; }
bool LocalPlayer::AutoCut() { return S().autoCut; }
int64_t LocalPlayer::deltaTime() { return S().deltaTime; }

// ---------------------------------------------------------------------------------------------
// Identity, clock, balance, level

int64_t LocalPlayer::GetUserId() { return S().userId; }
int32_t LocalPlayer::GetDate() { return S().date; }

std::string LocalPlayer::GetAuthorization() {
  auto& s = S();
  // After a restart only the store remembers the token.
  if (!s.authorization && Store().HasKey(kAuthKey)) s.authorization = Store().GetString(kAuthKey);
  return s.authorization.value_or(std::string());
}

std::string LocalPlayer::GetHeadImg() {
  const auto& login = S().loginBean;
  return login && login->weixin ? login->weixin->headimgurl : std::string();
}

std::string LocalPlayer::GetNickName() {
  const auto& login = S().loginBean;
  return login && login->weixin ? login->weixin->nickname : std::string();
}

std::string LocalPlayer::GetUdid() { return S().hooks.udid ? S().hooks.udid() : std::string(); }

int64_t LocalPlayer::GetTimestamp() { return TimeUtils::GetTimeStamp() + S().deltaTime; }

int32_t LocalPlayer::GetTodayAdLeftChance() { return S().balance ? S().balance->video_ad_chance : 0; }
int64_t LocalPlayer::GetChips() { return S().balance ? S().balance->chips : 0; }
int32_t LocalPlayer::GetAdLevel() { return S().balance ? S().balance->GetAdLevel() : 0; }
int32_t LocalPlayer::GetAdJudgeLevel() { return S().balance ? S().balance->GetAdJudgeLevel() : 3; }

// The balance computes the amount from worth and the configured limits; without a balance the
// answer is 0.
int32_t LocalPlayer::GetNextRpNormal(float worth) {
  if (!S().balance) return 0;
  const auto [min, max] = NormalChipsLimit();
  return S().balance->GetNormalChips(worth, min, max);
}

int32_t LocalPlayer::GetNextRpLarge(float worth) {
  if (!S().balance) return 0;
  const auto [min, max] = LargeChipsLimit();
  return S().balance->GetLargeChips(worth, min, max);
}

int64_t LocalPlayer::GetScore() { return S().score ? S().score->value : 0; }
int64_t LocalPlayer::GetTargetScore() { return S().score ? S().score->target : 1; }
int32_t LocalPlayer::GetScoreRedPacketCount() { return S().scoreNormal; }
std::shared_ptr<Game> LocalPlayer::GameInfo() { return S().game; }
int32_t LocalPlayer::GetLevel() { return S().game ? S().game->level : 1; }
bool LocalPlayer::IsGameStarted() { return S().game && S().game->start == 1; }
int32_t LocalPlayer::GetAutoCutCount() { return S().game ? S().game->auto_cut : 0; }
int32_t LocalPlayer::GetNewUserAutoCut() { return S().game ? S().game->new_user_cut : 0; }
int32_t LocalPlayer::GetAutoAdCount() { return S().game ? S().game->auto_ad_count : 0; }
// The player's switch alone is not enough: the current game must also have auto cuts left.
bool LocalPlayer::IsAutoCut() { return S().autoCut && GetAutoCutCount() > 0; }

// Asking for a red packet consumes it, so call this once per payout. With the list {30, 50},
// successive calls give 30, 50 and then 0.
RewardConfigPtr LocalPlayer::GetRewardConfig(int32_t id) {
  auto& s = S();
  const auto& list = id == kRedPacketId ? s.rpNormal : id == kLargeRedPacketId ? s.rpLarge : nullptr;
  if (list) {
    // Red packets pay the level's amounts in order; once they run out they pay nothing.
    if (list->empty()) return std::make_shared<RewardConfig>(RewardType::Money, 0.0f);
    const int32_t amount = list->front();
    // The list is shared with the game record, so the amount disappears there as well.
    list->erase(list->begin());
    return std::make_shared<RewardConfig>(RewardType::Money, static_cast<float>(amount));
  }
  const auto& config = s.configBean;
  if (!config || !config->rp_score) return nullptr;
  // The configured scores are keyed by the identifier written as decimal text. An identifier
  // without an entry gives null, which AddReward ignores.
  const auto it = config->rp_score->find(std::to_string(id));
  if (it == config->rp_score->end()) return nullptr;
  return std::make_shared<RewardConfig>(RewardType::Chips, static_cast<float>(it->second));
}
