/*
 * Keeps the saved player in one Player, created on first use, and forwards the static calls to its
 * parts: account settings, slot limits, ad triggers, collections and sign-in. Get() stores the new
 * instance and then loads those parts, so the first such call does the reading. Two initialisers
 * at start-up connect the reward catalogue's counters and the sound switch to these calls.
 * AddReward updates collection counts first and then passes the reward to the installed handlers.
 */
#include "client/player/player.h"

#include <utility>

#include "client/config/collection_type.h"
#include "client/config/fixity_config.h"
#include "client/config/player_counters.h"
#include "client/ui/audio_manager.h"

namespace {

std::unique_ptr<Player>& Instance() {
  static std::unique_ptr<Player> instance;
  return instance;
}

// Kept apart from the Player, so Release() drops the loaded data but leaves the handlers
// installed.
Player::RewardHandlers& Handlers() {
  static Player::RewardHandlers handlers;
  return handlers;
}

// The catalogue's slot rules read the per-day wins and the tally through this seam.
class SavedCounters final : public PlayerCounters {
 public:
  float GetMoney() override { return Player::GetMoney(); }
  std::int32_t GetSlotsTimes() override { return Player::GetSlotsTimes(); }
  void IncreaseSlotsTimes() override { Player::IncreaseSlotsTimes(); }
  std::int32_t GetTodaySlotsLimit(std::int32_t id) override { return Player::GetTodaySlotsLimit(id); }
  void IncreaseTodaySlotsLimit(std::int32_t id) override { Player::IncreaseTodaySlotsLimit(id); }
  std::int32_t GetCollectionCount(std::int32_t type) override { return Player::GetCollectionCount(type); }
};

// The constant exists to run the registration during static initialisation. The counters object is
// static because only its address is handed over.
const bool kCountersRegistered = [] {
  static SavedCounters counters;
  PlayerCounters::SetCurrent(&counters);
  return true;
}();

// Installed before any scene exists: the first scene's audio manager reads the sound switch, which
// loads the saved account on that first read rather than leaving the sound on until a later scene.
const bool kSoundSettingInstalled = [] {
  AudioManager::soundSetting() = [] { return Player::IsSFX(); };
  return true;
}();

constexpr int32_t kPigFixityId = 1;
constexpr int32_t kTrashCanFixityId = 2;

}  // namespace

// Replaces the whole set, so a handler left empty here is no longer called.
void Player::SetRewardHandlers(RewardHandlers handlers) { Handlers() = std::move(handlers); }

Player& Player::Get() {
  auto& instance = Instance();
  if (!instance) {
    // The instance is stored before Init() runs, so a call back into Get() while loading finds
    // this object instead of creating a second one.
    instance = std::make_unique<Player>();
    instance->Init();
  }
  return *instance;
}

// References obtained from Get() dangle after this; the next static call that needs the player
// loads it again.
void Player::Release() { Instance().reset(); }

void Player::Init() {
  // Saving the account right away stamps the first and latest days.
  account.Restore();
  // Must follow Restore(), or the default values would be saved in place of the stored account.
  account.Save();
  slotsLimit.Restore();
  adTrigger.Restore();
  collections.Restore();
  signInData.Restore();
}

bool Player::IsSFX() { return Get().account.sfx; }

void Player::SetSFX(bool on) {
  auto& account = Get().account;
  account.sfx = on;
  account.Save();
  // Without an audio manager there is nothing to mute yet; one created later reads the saved
  // switch through soundSetting.
  if (auto* audio = AudioManager::Instance()) audio->SetMute(!on);
}

bool Player::IsVib() { return Get().account.vib; }

void Player::SetVib(bool on) {
  auto& account = Get().account;
  account.vib = on;
  account.Save();
}

void Player::SetGuide(int32_t order) {
  auto& account = Get().account;
  // Guides wrap at 32: the bit set is one 32-bit integer.
  const uint32_t bit = 1u << (static_cast<uint32_t>(order) % 32u);
  account.guide = static_cast<int32_t>(static_cast<uint32_t>(account.guide) | bit);
  account.Save();
}

bool Player::IsGuide(int32_t order) {
  // Has to wrap the same way as SetGuide, or guides from 32 up would test the wrong bit.
  const uint32_t bit = 1u << (static_cast<uint32_t>(order) % 32u);
  return (static_cast<uint32_t>(Get().account.guide) & bit) != 0;
}

int32_t Player::GetTodaySlotsLimit(int32_t id) { return Get().slotsLimit.GetCount(id); }
void Player::IncreaseTodaySlotsLimit(int32_t id) { Get().slotsLimit.IncreaseCount(id); }
int32_t Player::GetInvite() { return Get().adTrigger.GetCount(AdTrigger::kInviteTipId); }
void Player::IncreaseInvite() { Get().adTrigger.IncreaseCount(AdTrigger::kInviteTipId); }
void Player::IncreaseNoVideo() { Get().adTrigger.IncreaseNoVideo(); }
void Player::ResetNoVideo() { Get().adTrigger.ResetNoVideo(); }
bool Player::GetNoVideoInter() { return Get().adTrigger.GetNoVideoInter(); }

bool Player::TriggerNoVideo() {
  // Counted before asking, so the answer includes this call.
  IncreaseNoVideo();
  return GetNoVideoInter();
}

void Player::IncreaseCollection(int32_t type) { Get().collections.IncreaseCollection(type); }
int32_t Player::GetCollectionCount(int32_t type) { return Get().collections.GetCollectionCount(type); }
void Player::AddCollectionCount(int32_t type, int32_t n) { Get().collections.AddCollectionCount(type, n); }
void Player::SetCollectionCount(int32_t type, int32_t n) { Get().collections.SetCollectionCount(type, n); }

bool Player::IsSignOfDay(int32_t day) { return Get().signInData.IsSignOfDay(day); }
bool Player::IsSignToday() { return Get().signInData.IsSignToday(); }
bool Player::Sign() { return Get().signInData.Sign(); }
void Player::ClaimBox(int32_t i) { Get().signInData.ClaimBox(i); }
bool Player::IsBoxClaimed(int32_t i) { return Get().signInData.IsBoxClaimed(i); }
bool Player::CanClaimBox() { return Get().signInData.CanClaimBox(); }
int32_t Player::GetSignMonth() { return Get().signInData.GetMonth(); }
int32_t Player::GetRangeDaysFromFrist() { return Get().signInData.GetRangeDaysFromFrist(); }
int32_t Player::GetSignTimes() { return Get().signInData.GetSignTimes(); }
bool Player::IsBoxFirstClaimed(int32_t i) { return Get().signInData.IsBoxFirstClaimed(i); }
void Player::ClaimBoxFirst(int32_t i) { Get().signInData.ClaimBoxFirst(i); }
void Player::ResetSign() { Get().signInData.ResetSign(); }
void Player::ResetSignBox() { Get().signInData.ResetBox(); }

void Player::AddReward(const RewardConfig& config) {
  const int32_t type = config.rewardType;
  if (type >= 100 && IsCollectionType(type)) {
    AddCollectionCount(type, static_cast<int32_t>(config.rewardAmount));
  }
  // Adds one piece for the two fixity ids that have one. This is separate from the type check
  // above, so a reward that passes both is counted in both.
  if (const auto* fixity = dynamic_cast<const FixityConfig*>(&config)) {
    const int32_t piece = fixity->id == kPigFixityId       ? static_cast<int32_t>(CollectionType::Pig)
                          : fixity->id == kTrashCanFixityId ? static_cast<int32_t>(CollectionType::TrashCan)
                                                            : 0;
    if (piece != 0) {
      IncreaseCollection(piece);
      // Called after the count is raised, so the handler can read the new total.
      if (Handlers().showCollectionGain) Handlers().showCollectionGain(piece, 1);
    }
  }
  // Runs for collection rewards too, which are already counted here; a handler that added them
  // again would count them twice.
  if (Handlers().handleReward) Handlers().handleReward(config);
}
