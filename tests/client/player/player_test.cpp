#include "client/player/player.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/config/collection_type.h"
#include "client/config/fixity_config.h"
#include "client/config/player_counters.h"
#include "client/ui/audio_manager.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "tests/client/player/player_test_support.h"

namespace {

using Json = nlohmann::json;

class PlayerTest : public player_test::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    Player::Release();
    SetToday(20261223);
  }
  void TearDown() override {
    Player::Release();
    Player::SetRewardHandlers({});
    StoreFixture::TearDown();
  }

  // A new process: the instance is gone and the store is opened again from its file.
  void Restart() {
    Player::Release();
    engine::KeyValueStore::OpenInstance(folder_);
  }

  Json Saved(const char* key) {
    if (!Store().HasKey(key)) return Json();
    return Json::parse(Store().GetString(key));
  }
};

TEST_F(PlayerTest, FirstRunStampsTheAccountAndWritesNothingElse) {
  Player::Get();
  const Json account = Saved(Account::kKey);
  ASSERT_TRUE(account.is_object());
  EXPECT_EQ(account, Json::parse(R"({"sfx":true,"vib":true,"createDate":20261223,"date":20261223,"guide":0})"));
  // Keys in the documented order.
  EXPECT_EQ(Store().GetString(Account::kKey), R"({"sfx":true,"vib":true,"createDate":20261223,"date":20261223,"guide":0})");
  for (const char* key : {SlotsLimit::kKey, AdTrigger::kKey, Collections::kKey, SignInData::kKey}) {
    EXPECT_FALSE(Store().HasKey(key)) << key;
  }
  // The sign-in cycle starts today in memory; it is written with its first change.
  EXPECT_EQ(Player::Get().signInData.first, 20261223);

  // A later day moves the latest-save day but never the first.
  Restart();
  SetToday(20261230);
  Player::Get();
  EXPECT_EQ(Saved(Account::kKey)["createDate"], 20261223);
  EXPECT_EQ(Saved(Account::kKey)["date"], 20261230);
}

TEST_F(PlayerTest, EverythingSurvivesReopeningTheStore) {
  Player::SetSFX(false);
  Player::SetVib(false);
  Player::SetGuide(33);
  Player::SetGuide(4);
  Player::IncreaseTodaySlotsLimit(5);
  Player::IncreaseTodaySlotsLimit(5);
  Player::IncreaseInvite();
  Player::IncreaseNoVideo();
  Player::IncreaseCollection(static_cast<int32_t>(CollectionType::Apple));
  Player::AddCollectionCount(static_cast<int32_t>(CollectionType::Wood), 4);
  ASSERT_TRUE(Player::Sign());
  Player::ClaimBoxFirst(2);

  Restart();
  EXPECT_FALSE(Player::IsSFX());
  EXPECT_FALSE(Player::IsVib());
  EXPECT_TRUE(Player::IsGuide(1));  // 33 wraps to bit 1
  EXPECT_TRUE(Player::IsGuide(4));
  EXPECT_FALSE(Player::IsGuide(33 + 1));
  EXPECT_EQ(Player::Get().account.guide, (1 << 1) | (1 << 4));
  EXPECT_EQ(Player::GetTodaySlotsLimit(5), 2);
  EXPECT_EQ(Player::GetInvite(), 1);
  EXPECT_EQ(Player::Get().adTrigger.novideo, 1);
  EXPECT_EQ(Player::GetCollectionCount(static_cast<int32_t>(CollectionType::Apple)), 1);
  EXPECT_EQ(Player::GetCollectionCount(static_cast<int32_t>(CollectionType::Wood)), 4);
  EXPECT_TRUE(Player::IsSignToday());
  EXPECT_TRUE(Player::IsSignOfDay(0));
  EXPECT_EQ(Player::GetSignTimes(), 1);
  EXPECT_TRUE(Player::IsBoxFirstClaimed(2));
  EXPECT_EQ(Saved(SlotsLimit::kKey), Json::parse(R"({"counts":[2005],"date":20261223})"));
}

TEST_F(PlayerTest, PerDayCountsEmptyLazilyOnANewDay) {
  Player::IncreaseTodaySlotsLimit(5);
  Player::IncreaseTodaySlotsLimit(7);
  Player::IncreaseTodaySlotsLimit(7);
  EXPECT_EQ(Saved(SlotsLimit::kKey), Json::parse(R"({"counts":[1005,2007],"date":20261223})"));

  SetToday(20261224);
  // The stored counts are still yesterday's until the first read of the new day.
  EXPECT_EQ(Saved(SlotsLimit::kKey)["date"], 20261223);
  EXPECT_EQ(Player::GetTodaySlotsLimit(5), 0);
  EXPECT_EQ(Saved(SlotsLimit::kKey), Json::parse(R"({"counts":[],"date":20261224})"));
  Player::IncreaseTodaySlotsLimit(5);
  EXPECT_EQ(Player::GetTodaySlotsLimit(5), 1);

  // A clock set back keeps today's counts.
  SetToday(20261220);
  EXPECT_EQ(Player::GetTodaySlotsLimit(5), 1);
  Player::IncreaseInvite();
  Player::IncreaseInvite();
  Player::IncreaseInvite();
  EXPECT_EQ(Player::GetInvite(), 3);
}

TEST_F(PlayerTest, SkippedVideosTriggerAnInterstitialFromTheSecondSkip) {
  EXPECT_FALSE(Player::TriggerNoVideo());
  EXPECT_TRUE(Player::TriggerNoVideo());
  EXPECT_TRUE(Player::TriggerNoVideo());
  // No day rule: a new day keeps the streak.
  SetToday(20261224);
  EXPECT_TRUE(Player::TriggerNoVideo());
  Player::ResetNoVideo();
  EXPECT_FALSE(Player::GetNoVideoInter());
  EXPECT_FALSE(Player::TriggerNoVideo());
  EXPECT_EQ(Saved(AdTrigger::kKey)["novideo"], 1);
}

TEST_F(PlayerTest, SignInCycleOfThirtyDays) {
  SetToday(20261201);
  Player::Get();
  const struct {
    int date;
    int dayBit;
  } signs[] = {{20261201, 0}, {20261202, 1}, {20261206, 5}};
  for (const auto& s : signs) {
    SetToday(s.date);
    EXPECT_TRUE(Player::Sign()) << s.date;
    EXPECT_FALSE(Player::Sign()) << "twice on " << s.date;
  }
  EXPECT_EQ(Player::Get().signInData.record, (1 << 0) | (1 << 1) | (1 << 5));
  EXPECT_EQ(Player::GetSignTimes(), 3);
  EXPECT_EQ(Player::GetRangeDaysFromFrist(), 5);

  // A day before the last sign-in: no sign-in, and no cycle end.
  SetToday(20261204);
  EXPECT_FALSE(Player::Sign());
  EXPECT_EQ(Player::GetRangeDaysFromFrist(), -1);
  EXPECT_EQ(Player::GetSignMonth(), 1);

  Player::ClaimBoxFirst(1);
  Player::Get().signInData.times = 7;
  EXPECT_TRUE(Player::CanClaimBox());
  Player::ClaimBox(1);
  EXPECT_FALSE(Player::CanClaimBox());
  EXPECT_TRUE(Player::IsBoxClaimed(1));

  // Day 30 after the first: the cycle ends before the sign-in, which opens the new cycle.
  SetToday(20261231);
  EXPECT_TRUE(Player::Sign());
  EXPECT_EQ(Player::GetSignMonth(), 2);
  EXPECT_EQ(Player::Get().signInData.first, 20261231);
  EXPECT_EQ(Player::Get().signInData.record, 1);
  EXPECT_EQ(Player::GetSignTimes(), 1);
  EXPECT_FALSE(Player::IsBoxClaimed(1));
  EXPECT_TRUE(Player::IsBoxFirstClaimed(1));  // survives the cycle end
  EXPECT_EQ(Store().GetInt("sign_in_record_1"), (1 << 0) | (1 << 1) | (1 << 5));
  EXPECT_EQ(Store().GetInt("sign_in_first_1"), 20261201);

  // The cycle end is found on restore too, and saved at once.
  SetToday(20270130);
  Restart();
  Player::Get();
  EXPECT_EQ(Saved(SignInData::kKey)["month"], 3);
  EXPECT_EQ(Store().GetInt("sign_in_record_2"), 1);

  Player::ResetSign();
  EXPECT_EQ(Saved(SignInData::kKey),
            Json::parse(R"({"first":0,"record":0,"date":0,"month":1,"times":0,"box":0,"boxFirst":0})"));
}

TEST_F(PlayerTest, DamagedSavesKeepWhatWasReadBeforeTheFault) {
  Store().SetString(Account::kKey, R"({"sfx":false,"guide":6,"vib":"no","createDate":20200101})");
  Store().SetString(SlotsLimit::kKey, "not json at all");
  Store().SetString(Collections::kKey, R"({"counts":[2009,"x"]})");
  Store().SetString(AdTrigger::kKey, R"([1,2,3])");
  Store().SetString(SignInData::kKey, R"({"month":4,"unknown":{"a":1},"times":2})");
  Player::Get();
  EXPECT_FALSE(Player::IsSFX());
  EXPECT_TRUE(Player::IsGuide(1));
  EXPECT_TRUE(Player::IsVib());                              // the fault and what follows keep defaults
  EXPECT_EQ(Player::Get().account.createDate, 20261223);     // so the first save stamps today
  EXPECT_EQ(Player::GetTodaySlotsLimit(5), 0);
  EXPECT_EQ(Player::GetCollectionCount(1009), 0);            // a list with a fault is not taken
  EXPECT_EQ(Player::Get().adTrigger.novideo, 0);
  EXPECT_EQ(Player::GetSignMonth(), 4);
  EXPECT_EQ(Player::GetSignTimes(), 2);
}

TEST(BaseCountsTest, PacksOneEntryPerIdentifier) {
  BaseCounts counts;
  EXPECT_EQ(counts.GetCount(7), 0);
  counts.IncreaseCount(7);
  counts.IncreaseCount(7);
  EXPECT_EQ(*counts.counts, std::vector<int32_t>{2007});
  counts.IncreaseCount(0);
  counts.SetCount(999, 3);
  counts.SetCount(7, 5);
  EXPECT_EQ(*counts.counts, (std::vector<int32_t>{5007, 1000, 3999}));
  EXPECT_EQ(counts.GetCount(0), 1);
  EXPECT_EQ(counts.GetCount(999), 3);
  // Identifiers that cannot be packed are refused, not folded onto another.
  counts.IncreaseCount(1007);
  counts.IncreaseCount(-1);
  counts.SetCount(7, -4);
  EXPECT_EQ(*counts.counts, (std::vector<int32_t>{7, 1000, 3999}));
  EXPECT_EQ(counts.GetCount(1007), 0);
  counts.ResetCounts();
  EXPECT_TRUE(counts.counts->empty());
  EXPECT_EQ(BaseCounts::ComputeId(12345), 345);
  EXPECT_EQ(BaseCounts::ComputeCount(12345), 12);
  EXPECT_EQ(BaseCounts::CompoundSaved(345, 12), 12345);
}

TEST_F(PlayerTest, CollectionsKeyOnTheCodeAndRewardsReachTheirHandlers) {
  const int32_t apple = static_cast<int32_t>(CollectionType::Apple);
  const int32_t pig = static_cast<int32_t>(CollectionType::Pig);
  const int32_t trash = static_cast<int32_t>(CollectionType::TrashCan);
  Player::AddCollectionCount(apple, 5);
  Player::AddCollectionCount(apple, -2);
  EXPECT_EQ(Player::GetCollectionCount(apple), 3);
  Player::AddCollectionCount(apple, -10);
  EXPECT_EQ(Player::GetCollectionCount(apple), 0);  // spending never goes below zero
  Player::SetCollectionCount(pig, 2);
  EXPECT_EQ(Saved(Collections::kKey)["counts"], Json::parse("[9,2101]"));

  std::vector<std::pair<int32_t, int32_t>> gains;
  std::vector<int32_t> handled;
  Player::SetRewardHandlers({.showCollectionGain = [&](int32_t type, int32_t n) { gains.emplace_back(type, n); },
                             .handleReward = [&](const RewardConfig& r) { handled.push_back(r.rewardType); }});
  Player::AddReward(RewardConfig(apple, 2.9f));
  EXPECT_EQ(Player::GetCollectionCount(apple), 2);
  Player::AddReward(RewardConfig(RewardType::Money, 100));
  Player::AddReward(RewardConfig(150, 3));  // not a collection code: nothing counted
  FixityConfig trashCan;
  trashCan.id = 2;
  Player::AddReward(trashCan);
  FixityConfig other;
  other.id = 5;
  Player::AddReward(other);
  EXPECT_EQ(Player::GetCollectionCount(trash), 1);
  EXPECT_EQ(Player::GetCollectionCount(pig), 2);
  EXPECT_EQ(gains, (std::vector<std::pair<int32_t, int32_t>>{{trash, 1}}));
  EXPECT_EQ(handled, (std::vector<int32_t>{apple, 1, 150, 0, 0}));
}

TEST_F(PlayerTest, CatalogueReadsTheSavedCounters) {
  Player::IncreaseTodaySlotsLimit(3);
  PlayerCounters::Current().IncreaseTodaySlotsLimit(3);
  EXPECT_EQ(PlayerCounters::Current().GetTodaySlotsLimit(3), 2);
  Player::IncreaseCollection(static_cast<int32_t>(CollectionType::Gold));
  EXPECT_EQ(PlayerCounters::Current().GetCollectionCount(static_cast<int32_t>(CollectionType::Gold)), 1);
  EXPECT_EQ(Player::GetTodaySlotsLimit(3), 2);
}

}  // namespace

// A new run with "sound off" saved by an earlier one: the first scene's audio manager is muted
// although nothing in this run has touched the player yet.
TEST_F(PlayerTest, SavedSoundOffMutesTheFirstSceneOfARun) {
  ASSERT_TRUE(Store().SetString(Account::kKey,
                                R"({"sfx":false,"vib":true,"createDate":20261223,"date":20261223,"guide":0})"));
  Restart();
  engine::Engine engine(engine::ClockKind::Virtual);
  auto* go = engine::GameObject::Create("AudioManager");
  auto* audio = go->AddComponent<AudioManager>();
  EXPECT_TRUE(audio->IsMute);

  // The switch reaches the live scene too.
  Player::SetSFX(true);
  EXPECT_FALSE(audio->IsMute);
}
