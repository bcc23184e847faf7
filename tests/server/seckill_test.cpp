// The flash sale over real HTTP: off by default; switched on by the rules file, rounds on the
// hour, registration a few times a day (free first, then for a video), grabs only once the
// registered round has started, a limited count of winners per packet, and replays paying once.
// Every refused call stores nothing.
#include <gtest/gtest.h>

#include "tests/server/reward_fixture.h"

namespace server::testing {
namespace {

constexpr std::int64_t kHour = 3600;

class SeckillOffTest : public RewardTest {};

TEST_F(SeckillOffTest, EveryPathAnswers1005AndStoresNothingWhileTheRulesKeepItOff) {
  Player p = NewPlayer("seckill-off");
  Stored before = StoredOf(p.id());
  wire::ParamMap claim = TestClient::AdParams("0.02");
  claim["choose"] = "1";
  for (const auto& [path, params] : std::vector<std::pair<std::string, wire::ParamMap>>{
           {"api/custom_seckill/info", {}},
           {"api/custom_seckill/register", {}},
           {"api/custom_seckill/register", TestClient::AdParams("0.02")},
           {"api/custom_seckill/claim", claim}}) {
    SCOPED_TRACE(path);
    NextSecond();
    EXPECT_EQ(p.client->Call(path, params).code(), 1005);
  }
  EXPECT_EQ(StoredOf(p.id()), before);
}

class SeckillTest : public RewardTest {
 protected:
  void SetUp() override {
    RewardTest::SetUp();
    StartWithRules([](nlohmann::json& rules) {
      rules["seckill"] = {{"enabled", true},        {"round_seconds", 3600}, {"grab_seconds", 600},
                          {"daily_registrations", 2}, {"free_registrations", 1},
                          {"amounts", {0.3, 1, 8}},   {"winners", {1, 5, 1}},  {"streaks", {0, 0, 2}}};
    });
    // Half past an hour: registration is open for the round on the next hour.
    now = (now / kHour) * kHour + kHour / 2;
  }

  std::shared_ptr<SeckillBalance> Answer(const Reply& reply) {
    auto bean = reply.As<SeckillBalance>();
    EXPECT_TRUE(bean && bean->code == 0 && bean->data && bean->data->custom_seckill) << reply.body;
    return bean && bean->code == 0 ? bean->data : nullptr;
  }
  std::shared_ptr<CustomSeckillInfo> Info(Player& p) {
    auto answer = Answer(p.client->Call("api/custom_seckill/info"));
    return answer ? answer->custom_seckill : nullptr;
  }
  Reply Register(Player& p, bool video) {
    NextSecond();
    return p.client->Call("api/custom_seckill/register", video ? TestClient::AdParams("0.02") : wire::ParamMap{});
  }
  wire::ParamMap Grab(const std::string& choose) {
    wire::ParamMap params = TestClient::AdParams("0.02");
    params["choose"] = choose;
    return params;
  }
  std::int64_t NextRound() const { return now / kHour + 1; }
};

TEST_F(SeckillTest, TheRecordShowsTheRoundsOnTheHourAndTheDaysAllowance) {
  Player p = NewPlayer("rounds");
  const std::int64_t running = now / kHour;
  auto info = Info(p);
  ASSERT_TRUE(info && info->last && info->current && info->next && info->limit);
  EXPECT_EQ(info->last->round, running);
  EXPECT_EQ(info->last->end_timestamp, running * kHour);
  EXPECT_EQ(info->current->round, running + 1);
  EXPECT_EQ(info->current->end_timestamp, (running + 1) * kHour);
  EXPECT_EQ(info->next->end_timestamp, (running + 2) * kHour);
  EXPECT_FALSE(info->my);
  EXPECT_EQ(info->life, 2);
  EXPECT_EQ(info->free, 1);
  EXPECT_EQ(info->limit->targets, (std::vector<std::int32_t>{0, 0, 2}));
  // The panel reads the same record as open for registration, with 30 minutes to go.
  EXPECT_EQ(info->ActiveRegister(now), info->current.get());
  EXPECT_EQ(info->GetNextEndTime(now), kHour / 2);

  // On the hour the next round is the one counted down to.
  now = (running + 1) * kHour;
  info = Info(p);
  EXPECT_EQ(info->last->round, running + 1);
  EXPECT_EQ(info->current->round, running + 2);
}

TEST_F(SeckillTest, RegistrationIsFreeFirstThenNeedsAVideoAndStopsAtTheDailyCount) {
  Player p = NewPlayer("register");
  const std::int64_t round = NextRound();
  NextSecond();
  Signed free = Sign(*p.client, {});
  Reply sent = p.client->Send("api/custom_seckill/register", free.body, free.headers);
  auto first = Answer(sent);
  ASSERT_TRUE(first);
  // The same request again is answered as the first time and registers nothing more.
  EXPECT_EQ(p.client->Send("api/custom_seckill/register", free.body, free.headers).body, sent.body);
  ASSERT_TRUE(first->custom_seckill->my);
  EXPECT_EQ(first->custom_seckill->my->round, round);
  EXPECT_EQ(first->custom_seckill->life, 1);
  EXPECT_EQ(first->custom_seckill->free, 0);

  struct Refusal {
    const char* what;
    bool video;
  };
  // Registered for a round not yet over: a second registration is refused either way.
  for (const Refusal& r : {Refusal{"free", false}, Refusal{"video", true}}) {
    SCOPED_TRACE(r.what);
    Stored before = StoredOf(p.id());
    EXPECT_EQ(Register(p, r.video).code(), 1013);
    EXPECT_EQ(StoredOf(p.id()), before);
  }

  // Once that round's grab window has closed, the next registration needs a video.
  now = round * kHour + 601;
  Stored before = StoredOf(p.id());
  EXPECT_EQ(Register(p, false).code(), 1013);
  EXPECT_EQ(StoredOf(p.id()), before);
  auto second = Answer(Register(p, true));
  ASSERT_TRUE(second && second->custom_seckill->my);
  EXPECT_EQ(second->custom_seckill->my->round, round + 1);
  EXPECT_EQ(second->custom_seckill->life, 0);

  // None left today, even once the round is over; the next server day gives them back.
  now = (round + 1) * kHour + 601;
  before = StoredOf(p.id());
  EXPECT_EQ(Register(p, true).code(), 1013);
  EXPECT_EQ(StoredOf(p.id()), before);
  now += 86400;
  auto info = Info(p);
  EXPECT_EQ(info->life, 2);
  EXPECT_EQ(info->free, 1);
}

TEST_F(SeckillTest, GrabsAreRefusedUntilDueAndAHitPaysOnceHoweverOftenResent) {
  Player p = NewPlayer("grab");
  const std::int64_t round = NextRound();
  ASSERT_TRUE(Answer(Register(p, false)));

  struct NotDue {
    const char* what;
    std::int64_t at;
    const char* choose;
    int code;
  } cases[] = {
      {"before the round starts", round * kHour - 1, "1", 1013},
      {"a packet whose streak the player lacks", round * kHour + 5, "3", 1013},
      {"no such packet", round * kHour + 5, "4", 1002},
  };
  for (const NotDue& c : cases) {
    SCOPED_TRACE(c.what);
    now = c.at;
    Stored before = StoredOf(p.id());
    EXPECT_EQ(p.client->Call("api/custom_seckill/claim", Grab(c.choose)).code(), c.code);
    EXPECT_EQ(StoredOf(p.id()), before);
  }

  now = round * kHour + 10;
  auto info = Info(p);
  ASSERT_TRUE(info && info->my);
  EXPECT_TRUE(info->CanClaim(now));
  const std::int64_t chips = StoredOf(p.id()).chips;
  Signed grab = Sign(*p.client, Grab("2"));
  Reply first = p.client->Send("api/custom_seckill/claim", grab.body, grab.headers);
  auto hit = Answer(first);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->hit, 1);
  EXPECT_EQ(hit->balance->chips, chips + 10000);
  EXPECT_FALSE(hit->custom_seckill->my);  // one grab per registration
  EXPECT_EQ(p.client->Send("api/custom_seckill/claim", grab.body, grab.headers).body, first.body);
  EXPECT_EQ(Rows(p.id(), "seckill"), std::vector<std::int64_t>{10000});

  // Grabbed already: a new grab in the same round is not due.
  NextSecond();
  Stored before = StoredOf(p.id());
  EXPECT_EQ(p.client->Call("api/custom_seckill/claim", Grab("1")).code(), 1013);
  EXPECT_EQ(StoredOf(p.id()), before);
}

TEST_F(SeckillTest, APacketsWinnersAreLimitedPerRoundAndTheRestMissWithoutPay) {
  const std::int64_t round = NextRound();
  Player first = NewPlayer("winner");
  Player second = NewPlayer("loser");
  ASSERT_TRUE(Answer(Register(first, false)));
  ASSERT_TRUE(Answer(Register(second, false)));
  now = round * kHour + 20;
  auto won = Answer(first.client->Call("api/custom_seckill/claim", Grab("1")));
  ASSERT_TRUE(won);
  EXPECT_EQ(won->hit, 1);
  NextSecond();
  auto missed = Answer(second.client->Call("api/custom_seckill/claim", Grab("1")));
  ASSERT_TRUE(missed);
  EXPECT_EQ(missed->hit, 0);
  EXPECT_TRUE(Rows(second.id(), "seckill").empty());
  EXPECT_EQ(Rows(first.id(), "seckill"), std::vector<std::int64_t>{3000});

  // The next round has its own places.
  now = round * kHour + 700;
  ASSERT_TRUE(Answer(Register(second, true)));
  now = (round + 1) * kHour + 1;
  auto next = Answer(second.client->Call("api/custom_seckill/claim", Grab("1")));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->hit, 1);
}

TEST_F(SeckillTest, AGrabWindowThatClosedIsNotDue) {
  Player p = NewPlayer("late");
  const std::int64_t round = NextRound();
  ASSERT_TRUE(Answer(Register(p, false)));
  now = round * kHour + 600;
  Stored before = StoredOf(p.id());
  EXPECT_EQ(p.client->Call("api/custom_seckill/claim", Grab("1")).code(), 1013);
  EXPECT_EQ(StoredOf(p.id()), before);
  EXPECT_FALSE(Info(p)->my);
}

}  // namespace
}  // namespace server::testing
