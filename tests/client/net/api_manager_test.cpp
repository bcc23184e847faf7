/*
 * Drives the API facade against a scripted loopback server and checks what a player or caller
 * would notice: toasts, restarts, model updates, retries and the requests that reach the server. A
 * test scripts its replies first, then makes the call and pumps frames until the callback runs or
 * the request is recorded. The level report tests follow the progress of the flyers' and the
 * fixities' parts from reported to accepted, and check which groups each request carries. Facade,
 * player model and networking are reached through static calls, so their state outlives a test
 * body, and the fixture resets the facade and the model around each test.
 */
#include "client/net/api_manager.h"

#include "client/net/slice_service.h"
#include "client/net/wire/verification_point.h"
#include "client/startup/splash.h"
#include "engine/core/scene_manager.h"
#include "engine/http/http_client.h"
#include "tests/client/net/api_fixture.h"

#include <optional>
#include <set>

namespace {

using namespace nettest;

// Adds to the fixture a splash scene that can be restarted into, plus helpers for the two calls
// these tests repeat: cash info and the level report.
class ApiManagerTest : public ApiFixture {
 protected:
  int restartsBefore = 0;
  void SetUp() override {
    ApiFixture::SetUp();
    restartsBefore = Splash::restartCount();
    // The scene gets an empty builder, so a restart has a registered scene to go to without
    // building the real splash.
    engine::SceneManager::RegisterScene(Splash::kSceneName, [] {});
  }
  void TearDown() override {
    // The scene registry is static, so the entry is removed here, before the base class clears the
    // rest, and does not carry over into another test.
    engine::SceneManager::ClearRegisteredScenes();
    ApiFixture::TearDown();
  }

  // Calls CashInfo through the facade and waits for its callback.
  struct Outcome {
    // Tells a callback that delivered null from one that never ran; the record is null in both
    // cases.
    bool called = false;
    std::shared_ptr<::CashApply> record;
  };
  Outcome CallCashInfo() {
    // The callback holds its own reference to the outcome. If the wait gives up and the answer
    // comes later, it still writes to live memory and not to a dead stack frame.
    auto outcome = std::make_shared<Outcome>();
    ApiManager::CashInfo([outcome](std::shared_ptr<::CashApply> r) {
      outcome->called = true;
      outcome->record = std::move(r);
    });
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(PumpUntil([&] { return outcome->called; }));
    return *outcome;
  }

  // Installs level 4 with the given number of flyer groups. With std::nullopt the fixities record
  // stays null, which is how a level without fixities is described; a number creates the record
  // with that count.
  std::shared_ptr<Game> SetLevel(int count, std::optional<int> fixities) {
    auto game = std::make_shared<Game>();
    game->level = 4;
    game->count = count;
    if (fixities) {
      game->fixities = std::make_shared<Fixed>();
      game->fixities->count = *fixities;
    }
    LocalPlayer::UpdateGameInfo(game, true);
    return game;
  }

  // Waits until at least n play reports have arrived and returns the n-th, counting from 1.
  // Arrival is all it waits for: a test that depends on the answer having been handled must pump
  // further. On a timeout it returns an empty request, so later parameter checks fail instead of
  // indexing past the end.
  tests_support::RecordedRequest WaitForPlay(size_t n) {
    EXPECT_TRUE(PumpUntil([&] { return server.RequestsTo("api/game/play").size() >= n; }));
    auto plays = server.RequestsTo("api/game/play");
    return plays.size() >= n ? plays[n - 1] : tests_support::RecordedRequest{};
  }
};

// Each code runs through the same call and must give either its toast or one restart, never both,
// and a null record in either case.
TEST_F(ApiManagerTest, StatusCodesGiveTheirToastOrRestartAndTheCallbackNull) {
  struct Case {
    int code;
    const char* toast;
    bool restart;
  } cases[] = {
      {1200, "发现异常，无法进入游戏", false},
      {1201, "提现失败", false},
      {1202, "视频播放失败，\n请重新观看视频领取奖励", false},
      {500, "Server Error!", false},
      {7, "Server Error!", false},
      {1099, "", true},
      {1100, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Stored again for each case, because a restarting code erases it and the check at the end of
    // the loop needs something to have been erased.
    StoreAuthorization("tok_a_b");
    StepFor(Toast::kShowSeconds + 0.5);  // the previous toast has gone
    ASSERT_EQ(ToastText(), "");
    // The restart counter is a running total, so each case compares the difference and not the
    // value.
    const int restarts = Splash::restartCount();
    server.Enqueue("api/cash/info", {200, Envelope(c.code, "null")});
    Outcome outcome = CallCashInfo();
    EXPECT_TRUE(outcome.called);
    EXPECT_EQ(outcome.record, nullptr);
    EXPECT_EQ(ToastText(), c.toast);
    EXPECT_EQ(Splash::restartCount() - restarts, c.restart ? 1 : 0);
    if (c.restart) {
      // Codes 1099 and 1100 also drop the stored authorization; the other codes make no such
      // promise here.
      EXPECT_EQ(LocalPlayer::GetAuthorization(), "");
    }
  }
}

TEST_F(ApiManagerTest, SuccessDeliversTheDataRecord) {
  server.Enqueue("api/cash/info", {200, Envelope(0, R"({"cash_id":"12"})")});
  Outcome outcome = CallCashInfo();
  ASSERT_NE(outcome.record, nullptr);
  EXPECT_EQ(ToastText(), "");
}

// The three bodies fail at different depths: text that is not JSON, JSON whose code is an object,
// and a successful envelope with no data member at all, since Envelope leaves it out for an empty
// string.
TEST_F(ApiManagerTest, UnreadableOrEmptyAnswersEndWithNullAndNoRetry) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"not json", "{code: nope}"},
      {"wrong type", R"({"code":{"x":1}})"},
      {"missing data", Envelope(0, "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the server's record, so the count of 1 below belongs to this case alone.
    server.Clear();
    server.Enqueue("api/cash/info", {200, c.body});
    Outcome outcome = CallCashInfo();
    EXPECT_EQ(outcome.record, nullptr);
    // The first retry of a failed transfer comes after 2 s, so 3 s is long enough for a wrongly
    // scheduled one to show up as a second request.
    StepFor(3);
    EXPECT_EQ(server.Count(), 1u);
    EXPECT_EQ(ToastText(), "");
  }
}

// The answer carries the failure code 1202, so the caller gets null and the toast shows, yet the
// seed, the chips box, the clock and the events must all be applied. The chips_box value is itself
// JSON packed in a string and needs a second parse, and the entry with an unknown name must not
// disturb the others.
TEST_F(ApiManagerTest, NotificationsEventsAndServerTimeApplyWhateverTheCode) {
  const std::string extra =
      R"("events":["Level_first","Gift_open"],"notification":[)"
      R"({"name":"verification_check","value":"4242"},)"
      R"({"name":"chips_box","value":"{\"chips\":700,\"key_count\":2}"},)"
      R"({"name":"unknown","value":"x"}])";
  server.Enqueue("api/cash/info", {200, Envelope(1202, "{}", extra)});
  Outcome outcome = CallCashInfo();
  EXPECT_EQ(outcome.record, nullptr);
  EXPECT_EQ(ToastText(), "视频播放失败，\n请重新观看视频领取奖励");
  EXPECT_EQ(ApiManager::verificationSeed(), 4242);
  EXPECT_TRUE(ApiManager::NeedVerification());
  ASSERT_NE(LocalPlayer::chipsBoxInfo(), nullptr);
  EXPECT_EQ(LocalPlayer::chipsBoxInfo()->chips, 700);
  // The player's clock runs on from the server's time: the wall clock may tick a second over
  // between the answer and this check.
  EXPECT_NEAR(static_cast<double>(LocalPlayer::GetTimestamp()), 1766000000.0, 1.0);
  auto events = RangerAppLogSdk::ReadLog();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].second, "Level_first");
  EXPECT_EQ(events[1].second, "Gift_open");
  EXPECT_GT(events[0].first, 0);

  // A later check with a zero seed lifts the requirement.
  server.Enqueue("api/cash/info",
                 {200, Envelope(0, "{}", R"("notification":[{"name":"verification_check","value":0}])")});
  // Here the seed comes as the number 0, while the first answer sent it as the string "4242"; both
  // forms have to be read.
  CallCashInfo();
  EXPECT_FALSE(ApiManager::NeedVerification());
}

// The queued 503 replies are used up first, then the standing success reply answers. The delay
// doubles from 2 s and is capped at 30 s, so the fifth wait is 30 and not 32. Seven failures and
// one success make the eight requests counted at the end.
TEST_F(ApiManagerTest, FailedTransfersAreRetriedForEverWithGrowingDelays) {
  for (int i = 0; i < 7; ++i) server.Enqueue("api/cash/info", {503, "down"});
  server.SetReply("api/cash/info", {200, Envelope(0, "{}")});
  bool called = false;
  std::shared_ptr<::CashApply> record;
  ApiManager::CashInfo([&](std::shared_ptr<::CashApply> r) {
    called = true;
    record = std::move(r);
  });
  ASSERT_EQ(Networking::Instance()->requests().size(), 1u);
  // The same request object is kept across attempts, so its attempt counter and in-flight flag can
  // be followed through the whole series.
  const RequestPtr request = Networking::Instance()->requests()[0];
  std::vector<double> waits;
  for (int attempt = 1; !called; ++attempt) {
    // The attempt travels and its failure is handled while no time passes...
    ASSERT_TRUE(PumpFrozen([&] { return called || (request->attempts() == attempt && !request->inFlight()); }));
    if (called) break;
    // Taken while the clock has stood still since the failure, so the difference measured below is
    // the retry delay alone, without the transfer time.
    const double failedAt = Now();
    // ...then time runs until the retry goes out.
    ASSERT_TRUE(PumpUntil([&] { return request->inFlight(); }, std::chrono::seconds(20)));
    waits.push_back(Now() - failedAt);
    // Ends the loop if the success reply never gets through.
    ASSERT_LT(attempt, 20);
  }
  const std::vector<double> expected = {2, 4, 8, 16, 30, 30, 30};
  // Must stop the test on a mismatch, since the loop below indexes waits by the expected size.
  ASSERT_EQ(waits.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(waits[i], expected[i], 0.05) << "after failure " << i + 1;
  }
  EXPECT_NE(record, nullptr);
  EXPECT_EQ(server.Count(), 8u);
  EXPECT_EQ(ToastText(), "");
}

TEST_F(ApiManagerTest, AFiniteRetryCountEndsWithNull) {
  server.SetReply("api/custom_mystery/info", {500, "down"});
  bool called = false;
  // Starts non-null, so the null seen at the end can only have come from the callback.
  std::shared_ptr<BlindBoxInfo> record = std::make_shared<BlindBoxInfo>();
  SliceService::GetBlinkBoxInfo(ApiManager::OnGlobalServerResponse<BlindBoxInfo>(
      [&](std::shared_ptr<BlindBoxInfo> r) {
        called = true;
        record = std::move(r);
      },
      2));
  ASSERT_TRUE(PumpUntil([&] { return called; }, std::chrono::seconds(10)));
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(server.Count(), 3u);  // the first try and two retries after 2 s and 4 s
  EXPECT_EQ(ToastText(), "");
}

// Had the cancel no effect, retries 2 s and 4 s apart would both fall within the 10 s stepped here
// and raise the count to 3. Cancelling is also silent: the callback does not run, not even with
// null.
TEST_F(ApiManagerTest, CancellingStopsTheEndlessRetries) {
  server.SetReply("api/cash/info", {500, "down"});
  bool called = false;
  ApiManager::CashInfo([&](std::shared_ptr<::CashApply>) { called = true; });
  ASSERT_TRUE(PumpUntil([&] { return server.Count() == 1; }));
  StepFor(0.5);  // the failure has been handled; the retry waits
  Networking::CancelAllRequest();
  StepFor(10);
  EXPECT_EQ(server.Count(), 1u);
  EXPECT_FALSE(called);
}

// With no stored authorization the first login goes to the guest endpoint. The token it stores
// makes the second go to auto_login, which sends that token in its header. The second answer has
// no verification_check, and this must reset the seed from 55 to 0 instead of leaving it.
TEST_F(ApiManagerTest, LoginStoresTheSeedAndTheLoginData) {
  const std::string login =
      R"({"user_id":321,"authorization":"1_tok_z","verification_check":"55","game":{"level":6,"count":3}})";
  server.Enqueue("api/user/guest", {200, Envelope(0, login)});
  std::shared_ptr<LoginBean> got;
  bool called = false;
  ApiManager::Login([&](std::shared_ptr<LoginBean> r) {
    called = true;
    got = std::move(r);
  });
  ASSERT_TRUE(PumpUntil([&] { return called; }));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(ApiManager::verificationSeed(), 55);
  EXPECT_EQ(LocalPlayer::GetUserId(), 321);
  EXPECT_EQ(LocalPlayer::GetAuthorization(), "1_tok_z");
  EXPECT_EQ(LocalPlayer::GetLevel(), 6);

  // The next login (automatic now) clears the seed with its 0.
  server.Enqueue("api/user/auto_login", {200, Envelope(0, R"({"user_id":321,"authorization":"1_tok_z"})")});
  called = false;
  ApiManager::Login([&](std::shared_ptr<LoginBean> r) { called = true; });
  ASSERT_TRUE(PumpUntil([&] { return called; }));
  EXPECT_EQ(ApiManager::verificationSeed(), 0);
  EXPECT_EQ(server.RequestsTo("api/user/auto_login").at(0).Header("authorization").value_or(""), "1_tok_z");
}

TEST_F(ApiManagerTest, ConfigsHandTheInnerConfigToTheModelAndTheCaller) {
  server.Enqueue("api/configs", {200, Envelope(0, R"({"config":{"life":{"max":5}}})")});
  std::shared_ptr<ConfigBean> got;
  bool called = false;
  ApiManager::GetConfigs([&](std::shared_ptr<ConfigBean> r) {
    called = true;
    got = std::move(r);
  });
  ASSERT_TRUE(PumpUntil([&] { return called; }));
  ASSERT_NE(got, nullptr);
  // Compares pointers: the model and the caller share one record, not two equal copies.
  EXPECT_EQ(LocalPlayer::configBean(), got);

  server.Enqueue("api/configs", {200, Envelope(0, "{}")});
  called = false;
  ApiManager::GetConfigs([&](std::shared_ptr<ConfigBean> r) {
    called = true;
    got = std::move(r);
  });
  ASSERT_TRUE(PumpUntil([&] { return called; }));
  // The variable still held the first config, so null shows that the callback was given null when
  // the answer has no inner config.
  EXPECT_EQ(got, nullptr);
}

// ---- level report ----

TEST_F(ApiManagerTest, LastGroupOfALevelWithoutFixitiesCompletesBothParts) {
  server.SetFallback({200, Envelope(0, "{}")});
  bool started = false;
  ApiManager::GameStart([&](std::shared_ptr<LifeGameBalance>) { started = true; });
  ASSERT_TRUE(PumpUntil([&] { return started; }));
  SetLevel(3, std::nullopt);

  wire::ItemCuts cuts{{1009, 2}, {1002, 1}};
  // Group 3 of 3 is the last, so the flyers' part goes to 1 inside the call, before any frame
  // runs, and reaches 2 only once the server accepts the report. A level without fixities moves
  // its fixity part along with it.
  ApiManager::GamePlay(3, &cuts, 0, nullptr);
  EXPECT_EQ(ApiManager::flyerCompleted(), 1);
  EXPECT_EQ(ApiManager::fixityCompleted(), 1);
  EXPECT_FALSE(ApiManager::IsGameCompleted());
  const auto play = WaitForPlay(1);
  EXPECT_EQ(play.Param("level").value_or(""), "4");
  EXPECT_EQ(play.Param("position").value_or(""), "3");
  EXPECT_EQ(play.Param("cut").value_or(""), R"({"3":{"1009":2,"1002":1}})");
  EXPECT_EQ(play.Param("fixed_position").value_or(""), "0");
  EXPECT_EQ(play.Param("fixed_cut").value_or(""), "{}");
  ASSERT_TRUE(PumpUntil([] { return ApiManager::IsGameCompleted(); }));
  EXPECT_EQ(ApiManager::flyerCompleted(), 2);

  // Both parts reported: GameEnd has nothing left to send.
  ApiManager::GameEnd();
  // Gives a stray report time to arrive before the requests are counted.
  StepFor(1);
  EXPECT_EQ(server.RequestsTo("api/game/play").size(), 1u);
}

TEST_F(ApiManagerTest, ReportsSendTheLargestPositionAndEveryGroupSoFar) {
  server.SetFallback({200, Envelope(0, "{}")});
  SetLevel(5, 2);
  // Group 2 is reported before group 1 on purpose: the position must stay at 2, and the groups
  // appear in the order they were reported, not sorted.
  wire::ItemCuts second{{1010, 1}}, first{{1003, 4}};
  ApiManager::GamePlay(2, &second, 0, nullptr);
  ApiManager::GamePlay(1, &first, 0, nullptr);
  const auto a = WaitForPlay(1), b = WaitForPlay(2);
  // The second went once the first was answered; both name position 2, the largest seen.
  EXPECT_EQ(a.Param("position").value_or(""), "2");
  EXPECT_EQ(b.Param("position").value_or(""), "2");
  const std::set<std::string> cuts = {a.Param("cut").value_or(""), b.Param("cut").value_or("")};
  EXPECT_TRUE(cuts.count(R"({"2":{"1010":1},"1":{"1003":4}})")) << *cuts.rbegin();
  EXPECT_EQ(ApiManager::flyerCompleted(), 0);
  EXPECT_EQ(ApiManager::fixityCompleted(), 0);

  wire::ItemCuts fixed{{1101, 1}};
  // Position 0 with null cuts means there is nothing new for the flyers. Fixed group 2 is the last
  // of 2, so only the fixity part advances.
  ApiManager::GamePlay(0, nullptr, 2, &fixed);
  EXPECT_EQ(ApiManager::fixityCompleted(), 1);
  EXPECT_EQ(ApiManager::flyerCompleted(), 0);
  const auto c = WaitForPlay(3);
  EXPECT_EQ(c.Param("fixed_position").value_or(""), "2");
  EXPECT_EQ(c.Param("fixed_cut").value_or(""), R"({"2":{"1101":1}})");
  ASSERT_TRUE(PumpUntil([] { return ApiManager::fixityCompleted() == 2; }));
  EXPECT_FALSE(ApiManager::IsGameCompleted());

  // GameEnd closes the flyers' part with the level's own count.
  ApiManager::GameEnd();
  const auto d = WaitForPlay(4);
  EXPECT_EQ(d.Param("position").value_or(""), "5");
  EXPECT_EQ(d.Param("fixed_position").value_or(""), "2");
  ASSERT_TRUE(PumpUntil([] { return ApiManager::IsGameCompleted(); }));
}

TEST_F(ApiManagerTest, AReportMadeWhileOneIsOutWaitsForItsAnswerAndCarriesEverything) {
  server.SetFallback({200, Envelope(0, "{}")});
  SetLevel(4, std::nullopt);
  server.Hold();
  // While the server holds its answers, requests are still recorded, so the first report is known
  // to be out when the other two are made.
  wire::ItemCuts first{{1003, 1}}, second{{1010, 2}}, third{{1009, 1}};
  ApiManager::GamePlay(1, &first, 0, nullptr);
  WaitForPlay(1);
  ApiManager::GamePlay(2, &second, 0, nullptr);
  ApiManager::GamePlay(3, &third, 0, nullptr);
  StepFor(1);
  // Two reports out at once could reach the server, and come back, in either order.
  EXPECT_EQ(server.RequestsTo("api/game/play").size(), 1u);

  server.Release();
  const auto next = WaitForPlay(2);
  EXPECT_EQ(next.Param("position").value_or(""), "3");
  EXPECT_EQ(next.Param("cut").value_or(""), R"({"1":{"1003":1},"2":{"1010":2},"3":{"1009":1}})");
  StepFor(1);
  EXPECT_EQ(server.RequestsTo("api/game/play").size(), 2u) << "the two waiting reports go as one";
}

TEST_F(ApiManagerTest, AReportCancelledWithItsSceneIsNotWaitedFor) {
  server.SetFallback({200, Envelope(0, "{}")});
  SetLevel(4, std::nullopt);
  server.Hold();
  wire::ItemCuts first{{1003, 1}}, second{{1010, 2}};
  ApiManager::GamePlay(1, &first, 0, nullptr);
  WaitForPlay(1);
  // The next level's scene (or a restart) drops every request; that answer never comes.
  Networking::CancelAllRequest();
  // The cancelled report must not block this one, and its group is not lost: the cuts gathered so
  // far are sent again with group 2.
  ApiManager::GamePlay(2, &second, 0, nullptr);
  EXPECT_EQ(WaitForPlay(2).Param("cut").value_or(""), R"({"1":{"1003":1},"2":{"1010":2}})");
  server.Release();
}

TEST_F(ApiManagerTest, AGroupReportedAfterTheLevelClearedStillNamesThePlayedLevel) {
  // The answer that clears level 4 brings level 5's record.
  server.SetFallback({200, Envelope(0, R"({"game":{"level":5,"count":6,"position":0}})")});
  SetLevel(2, std::nullopt);
  wire::ItemCuts last{{1010, 1}}, late{{1003, 1}};
  // Group 2 of 2 completes the level, and the answer moves the model on to level 5. The late group
  // 1 must therefore take its level number from the level that was played, not from the model.
  ApiManager::GamePlay(2, &last, 0, nullptr);
  ASSERT_TRUE(PumpUntil([] { return ApiManager::IsGameCompleted(); }));
  ASSERT_EQ(LocalPlayer::GetLevel(), 5);

  server.Hold();
  ApiManager::GamePlay(1, &late, 0, nullptr);
  const auto report = WaitForPlay(2);
  EXPECT_EQ(report.Param("level").value_or(""), "4");
  EXPECT_EQ(report.Param("position").value_or(""), "2");
  EXPECT_EQ(report.Param("cut").value_or(""), R"({"2":{"1010":1},"1":{"1003":1}})");
  // Until the late group is stored the level is not left: the next scene would cancel it.
  StepFor(1);
  EXPECT_FALSE(ApiManager::IsGameCompleted());
  server.Release();
  EXPECT_TRUE(PumpUntil([] { return ApiManager::IsGameCompleted(); }));
}

// Code 1200 arrives in a successful transfer, so it is not retried. The parts stay at 1, reported
// but not accepted, and GameEnd does not send them again.
TEST_F(ApiManagerTest, ARejectedReportLeavesTheLevelIncomplete) {
  server.SetReply("api/game/play", {200, Envelope(1200, "{}")});
  SetLevel(2, std::nullopt);
  wire::ItemCuts cuts{{1009, 1}};
  ApiManager::GamePlay(2, &cuts, 0, nullptr);
  WaitForPlay(1);
  ASSERT_TRUE(PumpUntil([&] { return ToastText() == "发现异常，无法进入游戏"; }));
  EXPECT_EQ(ApiManager::flyerCompleted(), 1);
  EXPECT_FALSE(ApiManager::IsGameCompleted());
  ApiManager::GameEnd();  // both at 1: nothing more is sent
  StepFor(1);
  EXPECT_EQ(server.RequestsTo("api/game/play").size(), 1u);
}

TEST_F(ApiManagerTest, AcceptedReportUpdatesTheModelButKeepsTheRedPacketLists) {
  const std::string data =
      R"({"balance":{"chips":12345},"game":{"level":4,"count":3,"position":3,"rp_normal":[9,9]},"life":{"extra":2}})";
  server.SetReply("api/game/play", {200, Envelope(0, data)});
  auto game = SetLevel(3, std::nullopt);
  game->rp_normal = std::vector<int32_t>{1, 2, 3};
  LocalPlayer::UpdateGameInfo(std::make_shared<Game>(*game), true);
  // Read back from the model just before the report, so the last check proves the lists are
  // unchanged even though the answer offers [9,9]. The position of 3, from the same game record,
  // shows that its other fields are taken over.
  const auto listsBefore = LocalPlayer::rpNormal();
  wire::ItemCuts cuts{{1009, 1}};
  ApiManager::GamePlay(3, &cuts, 0, nullptr);
  ASSERT_TRUE(PumpUntil([] { return ApiManager::IsGameCompleted(); }));
  EXPECT_EQ(LocalPlayer::GetChips(), 12345);
  EXPECT_EQ(LocalPlayer::GameInfo()->position, 3);
  ASSERT_NE(LocalPlayer::life(), nullptr);
  EXPECT_EQ(LocalPlayer::rpNormal(), listsBefore);
}

TEST_F(ApiManagerTest, GameStartClearsTheStatistics) {
  server.SetFallback({200, Envelope(0, "{}")});
  SetLevel(1, std::nullopt);
  wire::ItemCuts cuts{{1009, 1}};
  ApiManager::GamePlay(1, &cuts, 0, nullptr);
  ASSERT_TRUE(PumpUntil([] { return ApiManager::IsGameCompleted(); }));
  // The checks follow with no frame in between, so the statistics must be cleared inside the call
  // and not when the answer arrives. A null callback is accepted.
  ApiManager::GameStart(nullptr);
  EXPECT_TRUE(ApiManager::LevelCut().empty());
  EXPECT_EQ(ApiManager::flyerCompleted(), 0);
  EXPECT_EQ(ApiManager::fixityCompleted(), 0);
}

TEST_F(ApiManagerTest, VerificationPointFollowsTheSeed) {
  const auto& args = wire::DeploymentSettings::Current().verificationArgs;
  ApiManager::SetVerificationSeed(123456789);
  // The expected point is computed from the same arguments and seed, so the test holds for
  // whatever verification arguments the settings carry.
  wire::VerificationPoint point(args, 123456789);
  EXPECT_EQ(ApiManager::GetVerificationX(), point.X());
  EXPECT_EQ(ApiManager::GetVerificationY(), point.Y());
  EXPECT_EQ(ApiManager::GetVerificationWidth(), args.xEnd - args.xStart);
  EXPECT_EQ(ApiManager::GetVerificationHeight(), args.yEnd - args.yStart);
  EXPECT_GE(ApiManager::GetVerificationRangeX(), 0);
  EXPECT_LT(ApiManager::GetVerificationRangeX(), ApiManager::GetVerificationWidth());
}

}  // namespace
