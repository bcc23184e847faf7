/*
 * Exercises the player's state: lives, chips, level, rewards, cash options, tasks and login. Tests
 * feed it as the network does, with records parsed from JSON, and then ask the query methods.
 * LocalPlayer is static, so the fixture empties it around each test. Part of its state also lives
 * in the key-value store and outlasts Clear. Changes are announced through Messenger, where an
 * EventCounter counts them, and some records carry a receipt time that decides which of two is
 * newer.
 */
#include "client/player/local_player.h"

#include <gtest/gtest.h>

#include <climits>

#include "client/net/wire/json_interface.h"
#include "client/ui/messenger.h"
#include "engine/core/engine.h"
#include "tests/client/player/player_test_support.h"

namespace {

// Counts the model's events on the bus.
struct EventCounter {
  int balance = 0;
  int customSign = 0;
  int autoCut = 0;
  void OnBalance() { ++balance; }
  void OnCustomSign() { ++customSign; }
  void OnAutoCut() { ++autoCut; }
};

// Each test gets a new fixture and with it counters at zero, while the model and the message bus
// are shared by the whole process.
class LocalPlayerTest : public player_test::StoreFixture {
 protected:
  // The base fixture is set up first. Model and hooks are emptied before the counters are
  // registered, so nothing sent during the clearing would be counted.
  void SetUp() override {
    StoreFixture::SetUp();
    LocalPlayer::Clear();
    LocalPlayer::SetHooks({});
    Messenger::Register(LocalPlayer::kBalanceChanged, &events_, &EventCounter::OnBalance);
    Messenger::Register(LocalPlayer::kCustomSignChanged, &events_, &EventCounter::OnCustomSign);
    Messenger::Register(LocalPlayer::kAutoCutChanged, &events_, &EventCounter::OnAutoCut);
  }
  // The bus holds the address of events_, which dies with the fixture, so the handlers must go
  // before anything else.
  void TearDown() override {
    Messenger::UnRegisterAll();
    LocalPlayer::Clear();
    StoreFixture::TearDown();
  }

  // Receipt times come from the engine's real-time clock, which tests move by hand.
  void AdvanceReceiptClock(double seconds) { engine::Engine::Current().virtualClock()->Advance(seconds); }

  // Parsing sets the record's receipt time. What counts for "newer" is therefore the moment of
  // this call, not the moment the record is handed to LocalPlayer.
  template <class T>
  std::shared_ptr<T> Read(const char* json) {
    auto record = JsonInterface::ToObject<T>(json);
    EXPECT_NE(record, nullptr) << json;
    return record;
  }

  // Replaces the whole configuration; parts not named in the JSON are absent afterwards.
  std::shared_ptr<ConfigBean> Config(const char* json) {
    auto config = Read<ConfigBean>(json);
    LocalPlayer::UpdateConfigData(config);
    return config;
  }

  EventCounter events_;
};

// Without any records each query must answer with a usable default and must not touch a null
// record. Level and target score start at 1, and an unknown test group is "X".
TEST_F(LocalPlayerTest, EmptyModelAnswersDefaults) {
  EXPECT_EQ(LocalPlayer::GetLife(), 0);
  EXPECT_EQ(LocalPlayer::GetNextLifeTime(), 0);
  // No configured period reads as the longest possible one, so a calculation with it refills
  // nothing.
  EXPECT_EQ(LocalPlayer::GetLifeCd(), INT_MAX);
  EXPECT_EQ(LocalPlayer::GetChips(), 0);
  EXPECT_EQ(LocalPlayer::GetLevel(), 1);
  EXPECT_EQ(LocalPlayer::GetTargetScore(), 1);
  EXPECT_EQ(LocalPlayer::GetAdJudgeLevel(), 3);
  EXPECT_EQ(LocalPlayer::GetNextRpNormal(1.0f), 0);
  EXPECT_EQ(LocalPlayer::GetABTestGroup("cash_line"), "X");
  EXPECT_FALSE(LocalPlayer::IsCashNew());
  EXPECT_FALSE(LocalPlayer::IsLifeRemove());
  EXPECT_FALSE(LocalPlayer::GetCashItems().has_value());
  EXPECT_EQ(LocalPlayer::GetRewardConfig(1009), nullptr);
  EXPECT_FLOAT_EQ(LocalPlayer::GetPiggyRate(), 0.9f);
  EXPECT_EQ(LocalPlayer::GetHeadImg(), "");
  EXPECT_FALSE(LocalPlayer::IsSignToday());
  EXPECT_FALSE(LocalPlayer::HasOffline());
  EXPECT_TRUE(LocalPlayer::GetRedeemItems().empty());
  EXPECT_EQ(LocalPlayer::GetAuthorization(), "");
}

TEST_F(LocalPlayerTest, LivesRefillFromTheServerClock) {
  Config(R"({"life":{"max":5,"cd":600}})");
  // The server runs 1000 s ahead of this device.
  LocalPlayer::UpdateServerTime(TimeUtils::GetTimeStamp() + 1000);
  // Read between two readings of the wall clock, which may tick a second over meanwhile.
  const int64_t before = TimeUtils::GetTimeStamp();
  // The lower bound is 999 and not 1000 because a second may tick over between computing the
  // argument and storing the offset, which makes the stored offset one smaller.
  const int64_t server = LocalPlayer::GetTimestamp();
  const int64_t after = TimeUtils::GetTimeStamp();
  EXPECT_GE(server, before + 999);
  EXPECT_LE(server, after + 1000);

  // Lives are elapsed / 600, cut to the maximum of 5, plus extra, and at least 0. The next life is
  // due in 600 - elapsed % 600 seconds. For 1900 that is 3 + 1 = 4 lives and 600 - 100 = 500
  // seconds. Extra is added after the cut, so 4000 seconds with one extra give 6, above the
  // maximum.
  const struct {
    int64_t elapsed;
    int32_t extra;
    int32_t lives;
    int32_t next;
  } cases[] = {
      {1900, 1, 4, 500},   // 3 refilled + 1 extra, next at 2400
      {4000, 0, 5, 200},   // refills stop at the maximum
      {4000, 1, 6, 200},
      {0, 0, 0, 600},
      {600, -3, 0, 600},   // never below zero
      {-50, 0, 0, 600},    // a refill clock in the future gives nothing yet
  };
  for (const auto& c : cases) {
    auto life = std::make_shared<LifeBean>();
    // Read afresh for each case, so a second ticking over during the loop moves nothing.
    life->timestamp = LocalPlayer::GetTimestamp() - c.elapsed;
    life->extra = c.extra;
    LocalPlayer::UpdateLifeBean(life);
    EXPECT_EQ(LocalPlayer::GetLife(), c.lives) << c.elapsed << "/" << c.extra;
    EXPECT_EQ(LocalPlayer::GetNextLifeTime(), c.next) << c.elapsed;
  }
  EXPECT_EQ(LocalPlayer::GetMaxLife(), 5);

  // Without a refill period no life is ever refilled.
  Config(R"({"life":{"max":5,"cd":0}})");
  // A period of 0 is reported as INT_MAX, which also keeps the refill division away from zero.
  EXPECT_EQ(LocalPlayer::GetLifeCd(), INT_MAX);
  EXPECT_EQ(LocalPlayer::GetLife(), 0);
}

// An answer that was under way while something newer was stored must not set the player back. The
// order of parsing decides, not the order of the updates.
TEST_F(LocalPlayerTest, NewestRecordWins) {
  auto early = Read<Balance>(R"({"chips":100})");
  AdvanceReceiptClock(1);
  auto late = Read<Balance>(R"({"chips":200})");
  LocalPlayer::UpdateBalance(late);
  LocalPlayer::UpdateBalance(early);  // parsed before the stored one: refused
  LocalPlayer::UpdateBalance(nullptr);
  EXPECT_EQ(LocalPlayer::GetChips(), 200);
  // Only the accepted update sent an event; the refused record and the null one did not.
  EXPECT_EQ(events_.balance, 1);

  // A reward added here is newer than an answer parsed before it.
  AdvanceReceiptClock(1);
  auto inFlight = Read<Balance>(R"({"chips":200})");
  AdvanceReceiptClock(1);
  // The fraction is dropped before adding: 200 + 300 = 500.
  const RewardConfig money(RewardType::Money, 300.7f);
  // Adding a reward also renews the balance's receipt time. Without that, the answer parsed a
  // second earlier would be accepted and take the 300 chips away again.
  LocalPlayer::AddReward(&money);
  EXPECT_EQ(LocalPlayer::GetChips(), 500);
  LocalPlayer::UpdateBalance(inFlight);
  EXPECT_EQ(LocalPlayer::GetChips(), 500);
  EXPECT_EQ(events_.balance, 1);  // local rewards send no event

  AdvanceReceiptClock(1);
  LocalPlayer::UpdateBalance(Read<Balance>(R"({"chips":510})"));
  EXPECT_EQ(LocalPlayer::GetChips(), 510);

  // The same rule holds for the level and the score.
  auto oldGame = Read<Game>(R"({"level":4,"rp_score":{"value":10,"target":50}})");
  AdvanceReceiptClock(1);
  LocalPlayer::UpdateGameInfo(Read<Game>(R"({"level":5,"rp_score":{"value":20,"target":50}})"), true);
  LocalPlayer::UpdateGameInfo(oldGame, true);
  EXPECT_EQ(LocalPlayer::GetLevel(), 5);
  EXPECT_EQ(LocalPlayer::GetScore(), 20);
  // Chips rewards go to the score, 20 + 7 = 27, while money rewards go to the chips balance. The
  // balance of 510 stays as it is.
  const RewardConfig chips(RewardType::Chips, 7.9f);
  LocalPlayer::AddReward(&chips);
  EXPECT_EQ(LocalPlayer::GetScore(), 27);
  // A reward whose type is a collection id changes neither the score nor the balance.
  const RewardConfig collection(1009, 3.0f);
  LocalPlayer::AddReward(&collection);
  EXPECT_EQ(LocalPlayer::GetScore(), 27);
  EXPECT_EQ(LocalPlayer::GetChips(), 510);
}

TEST_F(LocalPlayerTest, RedPacketRewardsConsumeTheLevelsAmountsInOrder) {
  Config(R"({"rp_score":{"1009":15,"1002":99}})");
  LocalPlayer::UpdateGameInfo(Read<Game>(R"({"rp_normal":[300,500],"rp_large":[3000]})"), true);
  // Each call takes the front amount out of rp_normal, so asking is not free of effect: 300, then
  // 500. After that the reward is still money, with the amount 0, and not null.
  const auto first = LocalPlayer::GetRewardConfig(1002);
  const auto second = LocalPlayer::GetRewardConfig(1002);
  const auto third = LocalPlayer::GetRewardConfig(1002);
  ASSERT_TRUE(first && second && third);
  EXPECT_TRUE(first->Is(RewardType::Money));
  EXPECT_FLOAT_EQ(first->rewardAmount, 300);
  EXPECT_FLOAT_EQ(second->rewardAmount, 500);
  EXPECT_FLOAT_EQ(third->rewardAmount, 0);  // the list is used up
  EXPECT_TRUE(LocalPlayer::rpNormal()->empty());
  // The model shares the list with the level record.
  EXPECT_TRUE(LocalPlayer::GameInfo()->rp_normal->empty());
  // Type 1001 draws from the separate rp_large list, which the calls above left alone.
  EXPECT_FLOAT_EQ(LocalPlayer::GetRewardConfig(1001)->rewardAmount, 3000);

  // Other types take their chips from the configuration's rp_score and use nothing up. A type
  // without an entry there gives null.
  const auto apple = LocalPlayer::GetRewardConfig(1009);
  ASSERT_NE(apple, nullptr);
  EXPECT_TRUE(apple->Is(RewardType::Chips));
  EXPECT_FLOAT_EQ(apple->rewardAmount, 15);
  EXPECT_EQ(LocalPlayer::GetRewardConfig(1010), nullptr);

  // A level report answer keeps the remaining amounts; a new level replaces them.
  AdvanceReceiptClock(1);
  // The false argument keeps the stored list, even when it is empty, so amounts already used up in
  // this level can't return with the answer.
  LocalPlayer::UpdateGameInfo(Read<Game>(R"({"rp_normal":[1,2,3]})"), false);
  EXPECT_TRUE(LocalPlayer::rpNormal()->empty());
  AdvanceReceiptClock(1);
  // A new level takes over its own list, here none at all. An absent list differs from an empty
  // one: empty gives money of 0, absent falls back to the configured 99 chips.
  LocalPlayer::UpdateGameInfo(Read<Game>(R"({"level":2})"), true);
  EXPECT_EQ(LocalPlayer::rpNormal(), nullptr);
  // Without the list a red packet falls back to the configured chips.
  EXPECT_TRUE(LocalPlayer::GetRewardConfig(1002)->Is(RewardType::Chips));
  EXPECT_FLOAT_EQ(LocalPlayer::GetRewardConfig(1002)->rewardAmount, 99);
}

// Chips are worth * 10000 * factor, where the factor belongs to the first option whose threshold
// the worth reaches, and the configured limits cut the result. A worth of 0.01 gives 100 * 1, and
// 0.06 passes 0.05 and gives 600 * 2 = 1200. A worth of 0 is replaced by the recent 0.02, hence
// 200.
TEST_F(LocalPlayerTest, RedPacketChipsFollowWorthAndLimits) {
  Config(R"({"chips_limit":{"rpf_normal":{"min":50,"max":800},"rpf_large":{"min":500,"max":9000}}})");
  LocalPlayer::UpdateBalance(Read<Balance>(R"({"rp_normal":300,"rp_large":3000,"recent_worth":0.02,
      "ad2chips":{"ad_level":1,
        "rpf_normal":{"type":"float","switchs":{"operation":">=","options":[[0.05,2],[0,1]]}},
        "rpf_large":{"type":"fix_min","value":4000,"switchs":{"operation":">=","options":[[0,1],[0,1]]}}}})"));
  EXPECT_EQ(LocalPlayer::GetNextRpNormal(0.01f), 100);
  EXPECT_EQ(LocalPlayer::GetNextRpNormal(0.06f), 800);  // 1200 cut to the maximum
  EXPECT_EQ(LocalPlayer::GetNextRpNormal(0.001f), 50);  // 10 raised to the minimum
  EXPECT_EQ(LocalPlayer::GetNextRpNormal(0), 200);      // recent worth stands in
  // With "fix_min" the value is a floor under the calculated chips: 0.5 gives 5000 and stands, 0.1
  // gives 1000 and is raised to 4000.
  EXPECT_EQ(LocalPlayer::GetNextRpLarge(0.5f), 5000);
  EXPECT_EQ(LocalPlayer::GetNextRpLarge(0.1f), 4000);
}

TEST_F(LocalPlayerTest, CashOptionsCountsAndVideoLimits) {
  Config(R"({"cash":[{"id":1,"chips":3000,"daily_reset":1},{"id":2,"chips":10000},{"id":3},{"id":501},null],
             "cash_ad":{"day0":{"1":3},"day3":{"1":9,"2":4}}})");
  // No clock step separates the cash updates in this test, so a cash record replaces one with the
  // same receipt time.
  LocalPlayer::UpdateCashInfo(Read<CashBean>(R"({"count":{"1":0,"2":0,"3":-1,"500":2},"daily_ad_count":3})"));
  const auto items = LocalPlayer::GetCashItems();
  ASSERT_TRUE(items);
  // Option 2 is used up and has no daily reset; 501 finds no count of its own without down search.
  ASSERT_EQ(items->size(), 2u);
  // Option 1 is listed despite its count of 0, because its daily reset will refill it.
  EXPECT_EQ((*items)[0]->id, 1);
  EXPECT_EQ((*items)[0]->surplus, 0);
  EXPECT_EQ((*items)[1]->id, 3);
  // A count of -1 doesn't mean used up: the option stays listed and the value is passed on.
  EXPECT_EQ((*items)[1]->surplus, -1);
  // The listed items are copies: the configuration keeps its own.
  EXPECT_EQ(LocalPlayer::configBean()->cash->at(2)->surplus, 0);
  (*items)[1]->surplus = 42;
  EXPECT_EQ(LocalPlayer::configBean()->cash->at(2)->surplus, 0);

  // With down search an id without a count takes that of a lower id: 503 passes 502 and 501 and
  // finds 2 at 500. The checks below show that it reaches 499 but not 498.
  EXPECT_EQ(LocalPlayer::GetCashSurplusCount(503, true), 2);
  EXPECT_EQ(LocalPlayer::GetCashSurplusCount(503, false), 0);
  EXPECT_EQ(LocalPlayer::GetCashSurplusCount(3, true), -1);
  EXPECT_EQ(LocalPlayer::GetCashSurplusCount(4, true), 0);  // below 500: no search
  LocalPlayer::UpdateCashInfo(Read<CashBean>(R"({"count":{"498":7}})"));
  EXPECT_EQ(LocalPlayer::GetCashSurplusCount(503, true), 0);  // nothing from 499 to 503
  LocalPlayer::UpdateCashInfo(Read<CashBean>(R"({"count":{"499":6},"daily_ad_count":3,"day_count":0})"));
  EXPECT_EQ(LocalPlayer::GetCashSurplusCount(503, true), 6);

  EXPECT_EQ(LocalPlayer::GetCashAdLimit(1), 3);
  // Limit 3 less the 3 videos already counted today.
  EXPECT_EQ(LocalPlayer::GetCashLeftAdLimit(1), 0);
  LocalPlayer::UpdateCashInfo(Read<CashBean>(R"({"daily_ad_count":5,"day_count":7})"));
  // Day 7 uses the "day3" entry, which allows 9 for option 1. With 5 watched, 4 are left.
  EXPECT_EQ(LocalPlayer::GetCashAdLimit(1), 9);  // the day index stops at 3
  EXPECT_EQ(LocalPlayer::GetCashLeftAdLimit(1), 4);
  // The limit of 4 lies below the 5 already watched; the rest is held at 0 and not given as -1.
  EXPECT_EQ(LocalPlayer::GetCashLeftAdLimit(2), 0);
  EXPECT_EQ(LocalPlayer::GetCashAdLimit(7), 0);

  // Only option 1 is listed now, since the last cash record has no counts and this option alone
  // has a daily reset. Its 3000 chips are the price to reach, and having exactly 3000 is enough.
  LocalPlayer::UpdateBalance(Read<Balance>(R"({"chips":2999})"));
  EXPECT_FALSE(LocalPlayer::IsCashEnough());
  AdvanceReceiptClock(1);
  LocalPlayer::UpdateBalance(Read<Balance>(R"({"chips":3000})"));
  EXPECT_TRUE(LocalPlayer::IsCashEnough());
}

TEST_F(LocalPlayerTest, LoginStoresIdentityAndTheTokenSurvivesARestart) {
  std::string crashUser;
  int conversions = 0;
  // The hooks stand in for the device id, the crash reporter's user id and the request for
  // conversion data, so the test can see that login calls the latter two.
  LocalPlayer::SetHooks({.udid = [] { return std::string("device-1"); },
                         .setCrashUserId = [&](const std::string& id) { crashUser = id; },
                         .requestConversionData = [&] { ++conversions; }});
  Store().SetInt(LocalPlayer::kAutoCutKey, 1);
  const auto login = Read<LoginBean>(R"({"user_id":77,"authorization":"tok_en_x","country":"CN","country_code":86,
      "date":20261223,"abtest_tags":{"cash_line":"B"},"weixin":{"nickname":"玩家","headimgurl":"http://h/1"},
      "balance":{"chips":1234},"life":{"extra":2},"sign":{"sign_chance":0,"sign_count":4},
      "game":{"level":9,"auto_cut":2,"rp_normal":[5]},"chips_box":{"chance":1},"task":{"score":3}})");
  // One call hands the parts of the answer to the model: balance, life, sign, game, chips box and
  // task become the records the queries below read.
  LocalPlayer::UpdateLoginData(login);
  EXPECT_EQ(LocalPlayer::GetUserId(), 77);
  EXPECT_EQ(crashUser, "77");
  EXPECT_EQ(conversions, 1);
  EXPECT_EQ(LocalPlayer::loginBean(), login);  // shared, not copied
  EXPECT_EQ(LocalPlayer::GetAuthorization(), "tok_en_x");
  // The token goes to the store as well as into memory, which the restart below depends on.
  EXPECT_EQ(Store().GetString(LocalPlayer::kAuthKey), "tok_en_x");
  EXPECT_EQ(LocalPlayer::Country(), "CN");
  EXPECT_EQ(LocalPlayer::GetDate(), 20261223);
  EXPECT_EQ(LocalPlayer::GetChips(), 1234);
  EXPECT_EQ(LocalPlayer::GetLevel(), 9);
  // A sign_chance of 0 means that today's sign-in has been used.
  EXPECT_TRUE(LocalPlayer::IsSignToday());
  EXPECT_EQ(LocalPlayer::GetSignCount(), 4);
  EXPECT_TRUE(LocalPlayer::HasChipsBoxChance());
  EXPECT_EQ(LocalPlayer::GetTaskScores(), 3);
  // Group "B" of "cash_line" turns the new cash page on; the default "X" of an empty model
  // doesn't.
  EXPECT_TRUE(LocalPlayer::IsCashNew());
  EXPECT_EQ(LocalPlayer::GetNickName(), "玩家");
  EXPECT_EQ(LocalPlayer::GetUdid(), "device-1");
  EXPECT_TRUE(LocalPlayer::AutoCut());
  EXPECT_TRUE(LocalPlayer::IsAutoCut());
  EXPECT_EQ(events_.balance, 1);

  // A new process knows only what the store kept.
  LocalPlayer::Clear();
  // Clear forgets the records but not the store, so the token is found there again.
  // ClearAuthorization is what removes it from both.
  EXPECT_EQ(LocalPlayer::GetUserId(), 0);
  EXPECT_EQ(LocalPlayer::GetAuthorization(), "tok_en_x");
  LocalPlayer::ClearAuthorization();
  EXPECT_FALSE(Store().HasKey(LocalPlayer::kAuthKey));
  EXPECT_EQ(LocalPlayer::GetAuthorization(), "");

  // The switch is written to the store and announced at once.
  LocalPlayer::SetAutoCut(false);
  EXPECT_EQ(Store().GetInt(LocalPlayer::kAutoCutKey), 0);
  EXPECT_EQ(events_.autoCut, 1);
  // A null login is taken over and clears the stored one, unlike a null balance, which is ignored.
  LocalPlayer::UpdateLoginData(nullptr);
  EXPECT_EQ(LocalPlayer::loginBean(), nullptr);
}

TEST_F(LocalPlayerTest, SideRecordsAndTheirQueries) {
  Config(R"({"sign":{"ad_rate":2.5},"spin":{"items":[{"order":"1","amount":0.5},{"order":"2","amount":0.01}]},
             "chips_limit":{"rpf_normal":{"min":10,"max":5000}},
             "chips_box":{"key_rewards":[{},{},{},{},{},{},{},{}],"rate":0.8},
             "redeem":{"2":{"items":{"1009":3}},"1":{"items":{}},"3":{"items":{"1010":1}}},
             "task":{"targets":{"ad":[5,10]},"scores":[7],"redeem":[{"need":10,"reward_chips":300}]}})");
  LocalPlayer::UpdateBalance(Read<Balance>(R"({"ad2chips":{"ad_level":1}})"));
  LocalPlayer::UpdateSignInfo(Read<SignBean>(R"({"sign_min_chips":100,"sign_max_chips":400})"));
  // Worth * 10000 * ad_rate, kept between the sign record's bounds: 0.01 gives 100 * 2.5 = 250,
  // 0.001 gives 25 and is raised to 100, 1.0 gives 25000 and is cut to 400.
  EXPECT_EQ(LocalPlayer::GetSignChipsByWorth(0.01f), 250);
  EXPECT_EQ(LocalPlayer::GetSignChipsByWorth(0.001f), 100);
  EXPECT_EQ(LocalPlayer::GetSignChipsByWorth(1.0f), 400);

  // Worth * 10000 * amount of the chosen order, doubled by the flag and kept within the rpf_normal
  // limits. Order 2 at worth 1.0 gives 100, doubled 200; order 1 at worth 10 gives 50000 and is
  // cut to 5000.
  EXPECT_EQ(LocalPlayer::GetSpinNextRewardChips(2, false, 0.1f), 10);    // 10 chips at the minimum
  EXPECT_EQ(LocalPlayer::GetSpinNextRewardChips(2, true, 1.0f), 200);
  EXPECT_EQ(LocalPlayer::GetSpinNextRewardChips(1, false, 10.0f), 5000);
  EXPECT_EQ(LocalPlayer::GetSpinNextRewardChips(9, false, 1.0f), 10);    // unknown order: amount 0

  // Eight key rewards are not a board; the rate comes from the configuration.
  EXPECT_FALSE(LocalPlayer::GetChipsBoxRewardInfos().has_value());
  EXPECT_FLOAT_EQ(LocalPlayer::GetPiggyRate(), 0.8f);

  // Order "1" has no items to collect and is left out.
  const auto redeem = LocalPlayer::GetRedeemItems();
  ASSERT_EQ(redeem.size(), 2u);
  EXPECT_EQ(redeem[0]->order, "2");
  EXPECT_EQ(redeem[1]->order, "3");

  // Levels count from 0, so level 1 reads the second target, 10. A level past the end, or a target
  // list that isn't configured, gives 0.
  EXPECT_EQ(LocalPlayer::GetTaskAdTargetByLevel(1), 10);
  EXPECT_EQ(LocalPlayer::GetTaskAdTargetByLevel(2), 0);
  EXPECT_EQ(LocalPlayer::GetTaskSignTargetByLevel(0), 0);
  EXPECT_EQ(LocalPlayer::GetTaskScoresByLevel(0), 7);
  // Orders count from 1, unlike the levels above: order 1 reads the first entry. Both 0 and 2 lie
  // outside the single entry and give 0.
  EXPECT_EQ(LocalPlayer::GetTaskRedeemChipsByOrder(1), 300);
  EXPECT_EQ(LocalPlayer::GetTaskRedeemNeedByOrder(1), 10);
  EXPECT_EQ(LocalPlayer::GetTaskRedeemChipsByOrder(0), 0);
  EXPECT_EQ(LocalPlayer::GetTaskRedeemChipsByOrder(2), 0);

  LocalPlayer::UpdateTaskInfo(Read<TaskInfo>(R"({"redeemed":[0,1],"progress":{
      "ad":{"level":2,"value":4,"target":5},"sign":{"level":2},"ingot":{"level":3},"spin":{"level":1}}})"));
  // The redeemed list is also read with orders from 1, so order 2 looks at the second value. Order
  // 3 is past the end and counts as not redeemed.
  EXPECT_FALSE(LocalPlayer::IsTaskRedeemed(1));
  EXPECT_TRUE(LocalPlayer::IsTaskRedeemed(2));
  EXPECT_FALSE(LocalPlayer::IsTaskRedeemed(3));
  // A level is complete when ad, sign, ingot and spin have each gone beyond it. With 2, 2, 3 and 1
  // this holds for level 0, and spin holds level 1 back.
  EXPECT_TRUE(LocalPlayer::GetTaskLevelCompleted(0));
  EXPECT_FALSE(LocalPlayer::GetTaskLevelCompleted(1));  // spin has only level 1 done
  // The amount replaces the stored value: 4 becomes 6, not 10. A name that matches no task changes
  // nothing.
  LocalPlayer::UpdateTaskItemInfo(Read<TaskItemInfo>(R"({"name":"ad","amount":6})"));
  LocalPlayer::UpdateTaskItemInfo(Read<TaskItemInfo>(R"({"name":"other","amount":60})"));
  // Borrowed from the model's progress record, so it must not be used after that record has been
  // replaced.
  const auto* ad = LocalPlayer::GetTaskProgress()->ad.get();
  EXPECT_EQ(ad->value, 6);
  // Claiming needs a value that has reached the target and progress standing at the very level
  // asked for: 6 covers 5 but not 7, and level 1 is refused while progress is at 2.
  EXPECT_TRUE(LocalPlayer::IsTaskLevelCanClaimd(5, 2, ad));
  EXPECT_FALSE(LocalPlayer::IsTaskLevelCanClaimd(7, 2, ad));
  EXPECT_FALSE(LocalPlayer::IsTaskLevelCanClaimd(5, 1, ad));

  LocalPlayer::UpdateRpOfflineNormal(Read<RpOfflineNormal>(R"({"count":1,"chips":88})"));
  EXPECT_FALSE(LocalPlayer::HasOffline());  // not on the first level
  LocalPlayer::UpdateGameInfo(Read<Game>(R"({"level":2})"), true);
  EXPECT_TRUE(LocalPlayer::HasOffline());
  EXPECT_EQ(LocalPlayer::GetOfflineChips(), 88);
  // Null takes the offline reward away, while for the custom sign below null is ignored and sends
  // no event.
  LocalPlayer::UpdateRpOfflineNormal(nullptr);
  EXPECT_FALSE(LocalPlayer::HasOffline());

  LocalPlayer::UpdateCustomSign(Read<CustomSign>(R"({"days":3})"));
  LocalPlayer::UpdateCustomSign(nullptr);
  EXPECT_EQ(LocalPlayer::GetCustomSign()->days, 3);
  EXPECT_EQ(events_.customSign, 1);
}

// Storing a configuration asks for the ranking's own configuration through the hook, once per
// update; a null configuration asks for nothing.
TEST_F(LocalPlayerTest, ConfigurationRefreshesTheInviteRanking) {
  int refreshes = 0;
  LocalPlayer::SetHooks({.refreshInviteRankConfig = [&] { ++refreshes; }});
  LocalPlayer::UpdateConfigData(nullptr);
  EXPECT_EQ(refreshes, 0);
  Config(R"({"refresh":{"login":[100,200]},"custom_invite":{"cash_rate":0.5}})");
  EXPECT_EQ(refreshes, 1);
  // A configuration without a life part gives a maximum of 0 instead of reading through null.
  EXPECT_EQ(LocalPlayer::GetMaxLife(), 0);
  ASSERT_NE(LocalPlayer::GetConfigRefresh(), nullptr);
  // 150 lies between the two login refresh times, so the day ends at the later one, 200.
  EXPECT_EQ(LocalPlayer::GetConfigRefresh()->GetServerTodayEndTime(150), 200);
  EXPECT_FLOAT_EQ(LocalPlayer::GetInviteConfig()->cash_rate, 0.5f);
}

}  // namespace
