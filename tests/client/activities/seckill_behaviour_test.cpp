// The flash sale's views built from their layout, driven by a host whose clock and record the
// test sets: the countdowns and bars for a table of times, the packets' streak needs, the
// result texts, and the refetch that backs off while the server keeps sending spent rounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/activities/activity_layouts.h"
#include "client/activities/seckill_behaviour.h"
#include "client/net/wire/json_interface.h"
#include "client/ui/client_layouts.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

using CustomSeckill::SeckillBehaviour;

// The panel's side of the behaviour: a record, a clock, and a tally of what was asked.
class Host : public CustomSeckill::IInterface {
 public:
  // What the overload without a callback returns at once. Tests replace it before Show to choose
  // which view appears.
  std::shared_ptr<CustomSeckillInfo> stored;
  std::shared_ptr<CustomSeckillInfo> fetched;  // what GetServerData(callback) brings
  // Seconds, the same unit as the records' end_timestamp. It moves when a test assigns it and not
  // with engine.StepFor, so a countdown can be pinned to an exact number of seconds.
  int64_t now = 1'000'000;
  int32_t streak = 0;
  int fetches = 0, closes = 0, loadings = 0;
  std::vector<std::string> messages;
  // The answer to a registration, held here until the test calls it, so the test decides when the
  // reply arrives and whether it is a failure.
  InfoCallback pendingRegister;

  std::shared_ptr<CustomSeckillInfo> GetServerData() override { return stored; }
  // Answers inside the call, with the stored record replaced before the callback runs, so both
  // overloads agree by then. With fetched null the old record stays and the callback gets null.
  void GetServerData(InfoCallback callback) override {
    ++fetches;
    if (fetched) stored = fetched;
    callback(fetched);
  }
  int64_t GetTimestamp() override { return now; }
  // Runs loading first, as a request going out would, then parks the reply instead of answering.
  void Register(std::function<void()> loading, InfoCallback callback) override {
    loading();
    pendingRegister = std::move(callback);
  }
  void Register(InfoCallback callback) override { pendingRegister = std::move(callback); }
  // The claim callback is dropped, so a claim made here shows its loading and gets no reply.
  void Claim(const std::string&, std::function<void()> loading, ClaimCallback) override { loading(); }
  void SignGo() override {}
  void Loading(float) override { ++loadings; }
  void DisLoading() override {}
  void Message(const std::string& text) override { messages.push_back(text); }
  void Close() override { ++closes; }
  void ShowInterstitial(const std::string&) override {}
  int32_t GetLimitCount() override { return streak; }
};

class SeckillBehaviourTest : public ::testing::Test {
 protected:
  // Layouts and component types are registered before Instantiate, which builds the panel by name.
  // The host is put in place last, because activating the root lets the panel take that slot.
  void SetUp() override {
    ClientLayouts::RegisterAll();
    ActivityLayouts::RegisterComponents();
    root = engine::Resources::Instantiate("SeckillPanel");
    ASSERT_NE(root, nullptr);
    view = root->GetComponent<SeckillBehaviour>();
    ASSERT_NE(view, nullptr);
    view->BindViews(root);
    root->SetActive(true);
    // The panel on the same object makes itself the host as it wakes: this test's host instead.
    view->interface = &host;
  }
  // Runs before the fixture's members are destroyed, so tweens end while the engine and the host
  // they may touch still exist.
  void TearDown() override { engine::Tweens::KillAll(); }

  // Going through JSON lets a case leave out a round altogether, as a server reply can.
  static std::shared_ptr<CustomSeckillInfo> Record(const std::string& json) {
    return JsonInterface::ToObject<CustomSeckillInfo>(json);
  }
  // A missing text gives a marker that matches no expected string, so the comparison fails instead
  // of dereferencing null.
  std::string Text(const engine::Ref<engine::Text>& t) const { return t ? t->text() : "<none>"; }
  // Looks at the object's own active flag, not its parents'. Null counts as hidden.
  static bool Shown(engine::Component* c) { return c && c->gameObject()->activeSelf(); }
  static bool Shown(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }

  // Declared first, so it exists before SetUp instantiates the panel and is destroyed after the
  // host. On the virtual clock, engine time advances through StepFor.
  engine::Engine engine{engine::ClockKind::Virtual};
  Host host;
  engine::GameObject* root = nullptr;
  SeckillBehaviour* view = nullptr;
};

TEST_F(SeckillBehaviourTest, TheRegistrationCountdownAndBarFollowTheOpenRound) {
  // The expected width is (1 - left / span) * 480 + 60, where span runs from the last round's end
  // to the open round's end and is at least 3600 s. For the second row the span is 7200 + 3600 =
  // 10800, so the bar is 220 wide. Minutes do not roll over into hours: 7200 s reads 120:00.
  struct Case {
    const char* what;
    int64_t current, next, last;  // round ends relative to now; 0: no such round
    bool hasLast;
    const char* time;             // nullptr: countdown and bar hidden
    float width;
  } cases[] = {
      {"90 s before the round", 90, 3690, -3510, true, "开抢倒计时：01:30", (1 - 90.0f / 3600) * 480 + 60},
      {"two hours away, over a three-hour span", 7200, 10800, -3600, true, "开抢倒计时：120:00",
       (1 - 7200.0f / 10800) * 480 + 60},
      {"a span under an hour counts as an hour", 600, 1200, -300, true, "开抢倒计时：10:00", (1 - 600.0f / 3600) * 480 + 60},
      {"without a last round the span is an hour", 3600, 7200, 0, false, "开抢倒计时：60:00", 60},
      {"the current round spent: the next one counts", -5, 30, -3605, true, "开抢倒计时：00:30",
       (1 - 30.0f / 3635) * 480 + 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The outer object is left open here so that a last round can be appended. The closing brace
    // is added when the record is parsed.
    std::string json = R"({"life":2,"free":1,"current":{"round":11,"end_timestamp":)" + std::to_string(host.now + c.current) +
                       R"(},"next":{"round":12,"end_timestamp":)" + std::to_string(host.now + c.next) + "}";
    if (c.hasLast) json += R"(,"last":{"round":10,"end_timestamp":)" + std::to_string(host.now + c.last) + "}";
    host.stored = Record(json + "}");
    view->Show(false);
    ASSERT_TRUE(Shown(view->register_));
    EXPECT_FALSE(Shown(view->seckill));
    EXPECT_EQ(Text(view->registerTime), c.time);
    ASSERT_TRUE(view->registerPro);
    EXPECT_FLOAT_EQ(view->registerPro->sizeDelta().x, c.width);
    EXPECT_FLOAT_EQ(view->registerPro->sizeDelta().y, 60);
    EXPECT_TRUE(Shown(view->registerCount.Get()));
    EXPECT_EQ(Text(view->registerCount), "今日剩余参与次数：2");
    EXPECT_TRUE(view->registerBtn->interactable());
  }
}

TEST_F(SeckillBehaviourTest, TheRegisterButtonAsksForAVideoOnlyOnceTheFreeOnesAreGone) {
  // Both values go through the same view, so the second pass also checks that the mark turns on
  // and the label moves after a free registration was shown.
  for (int free : {1, 0}) {
    SCOPED_TRACE(free);
    host.stored = Record(R"({"life":1,"free":)" + std::to_string(free) + R"(,"current":{"round":5,"end_timestamp":)" +
                         std::to_string(host.now + 100) + "}}");
    view->Show(false);
    engine::Transform* mark = view->registerBtn->transform()->Find("Image");
    engine::Transform* label = view->registerBtn->transform()->Find("Text");
    ASSERT_TRUE(mark && label);
    EXPECT_EQ(mark->gameObject()->activeSelf(), free == 0);
    EXPECT_FLOAT_EQ(label->localPosition().x, free == 0 ? 64.0f : 0.0f);
  }
  // None left today: no count, and the button does nothing.
  host.stored = Record(R"({"life":0,"free":0,"current":{"round":5,"end_timestamp":)" + std::to_string(host.now + 100) + "}}");
  view->Show(false);
  EXPECT_FALSE(Shown(view->registerCount.Get()));
  EXPECT_FALSE(view->registerBtn->interactable());
}

TEST_F(SeckillBehaviourTest, TheGrabViewCountsDownToTheRegisteredRoundThenOpensThePacketsByStreak) {
  host.streak = 3;
  // The registered round 7 is also the record's last one, while current is already round 8, an
  // hour later. The countdown has to follow "my": 90 s gives 01:30, where current would give
  // 61:30.
  const int64_t start = host.now + 90;
  host.stored = Record(R"({"life":1,"free":0,"limit":{"count":5,"targets":[0,3]},"my":{"round":7,"end_timestamp":)" +
                       std::to_string(start) + R"(},"current":{"round":8,"end_timestamp":)" + std::to_string(start + 3600) +
                       R"(},"next":{"round":9,"end_timestamp":)" + std::to_string(start + 7200) +
                       R"(},"last":{"round":7,"end_timestamp":)" + std::to_string(start) + "}}");
  view->Show(false);
  ASSERT_TRUE(Shown(view->seckill));
  EXPECT_FALSE(Shown(view->register_));
  EXPECT_EQ(Text(view->seckillTime), "开抢倒计时：01:30");
  EXPECT_FALSE(Shown(view->seckillStarted));
  EXPECT_EQ(Text(view->continueTime), "已连续签到天数：3");
  // Packet 1 needs no streak, 2 needs 3 days, 3 (beyond the targets) count + 1 = 6.
  struct Need {
    CustomSeckill::SeckillItem* item;
    bool desc;
    const char* text;
    // The title sits 28 higher when a streak line is shown with it, and at 0 without one.
    float titleY;
  } needs[] = {{&view->item1, false, nullptr, 0}, {&view->item2, true, "需连续签到3天", 28}, {&view->item3, true, "需连续签到6天", 28}};
  for (const Need& n : needs) {
    EXPECT_EQ(Shown(n.item->desc.Get()), n.desc);
    if (n.text) {
      EXPECT_EQ(n.item->desc->text(), n.text);
    }
    EXPECT_FLOAT_EQ(n.item->title->anchoredPosition().y, n.titleY);
    EXPECT_FALSE(n.item->button->interactable()) << "not before the round starts";
  }

  // The round starts: the countdown gives way to the mark, and the streak opens packets 1 and 2.
  host.now = start;
  // host.now stays at start while the engine runs for just over a second, so the view must count
  // exactly 0 s left as started.
  engine.StepFor(1.1, 1.0f / 60);
  EXPECT_FALSE(Shown(view->seckillTime.Get()));
  EXPECT_TRUE(Shown(view->seckillStarted));
  EXPECT_TRUE(view->item1.button->interactable());
  EXPECT_TRUE(view->item2.button->interactable());
  // A streak of 3 is short of the 6 days this packet needs, so the start of the round alone does
  // not open it.
  EXPECT_FALSE(view->item3.button->interactable());
}

TEST_F(SeckillBehaviourTest, TheResultNamesThePacketAndCountsDownToTheNextRound) {
  host.stored = Record(R"({"current":{"round":8,"end_timestamp":)" + std::to_string(host.now + 125) + "}}");
  struct Case {
    int32_t type;
    bool hit;
    const char* getted;
    const char* desc;
  } cases[] = {
      {1, true, "0.3<size=54>元</size>", "恭喜成功抢到0.3元秒杀红包，\n已发放至您的微信，请注意查收。"},
      {3, false, "8<size=54>元</size>", "非常遗憾8元红包已被全部秒杀，\n下个整点再来战斗吧！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The second case reuses the view that just showed a success, so the success parts must be
    // switched off again.
    view->ShowResult(c.type, c.hit);
    ASSERT_TRUE(Shown(view->result));
    EXPECT_EQ(Shown(view->resultSuccess), c.hit);
    EXPECT_EQ(Shown(view->resultTitleFailed), !c.hit);
    EXPECT_EQ(Text(view->resultGetted), c.getted);
    EXPECT_EQ(Text(view->resultDesc), c.desc);
    // 125 s to the current round's end is 2 minutes and 5 seconds.
    EXPECT_EQ(Text(view->resultTime), "下一场秒杀倒计时：02:05");
  }
}

TEST_F(SeckillBehaviourTest, ARefetchThatBringsSpentRoundsBacksOffInsteadOfAskingEverySecond) {
  // Registration open for 2 more seconds, then the rounds are spent.
  auto spent = Record(R"({"life":1,"free":1,"current":{"round":3,"end_timestamp":)" + std::to_string(host.now + 2) +
                      R"(},"next":{"round":4,"end_timestamp":)" + std::to_string(host.now + 2) + "}}");
  host.stored = spent;
  host.fetched = spent;  // the server keeps answering the same spent rounds
  view->Show(false);
  ASSERT_TRUE(Shown(view->register_));
  host.now += 5;
  // Counted from the first request, the others fall at 2, 6 and 14 s, and a further doubling would
  // put the next at 30 s. That makes four within these 20 s, and the bounds below allow one either
  // way.
  for (int second = 0; second < 20; ++second) {
    engine.StepFor(1.0, 1.0f / 60);
  }
  // Asked at once, then after 2, 4 and 8 s: not twenty times.
  EXPECT_GE(host.fetches, 3);
  EXPECT_LE(host.fetches, 5);

  // A record with an open round ends the refetching.
  host.fetched = Record(R"({"life":1,"free":1,"current":{"round":9,"end_timestamp":)" + std::to_string(host.now + 600) + "}}");
  // Long enough to outlast the wait already running: with 16 s after the request at 14 s, the next
  // one comes about 10 s into this step and brings the open round.
  engine.StepFor(40.0, 1.0f / 60);
  const int settled = host.fetches;
  engine.StepFor(10.0, 1.0f / 60);
  EXPECT_EQ(host.fetches, settled);
  // The host's clock stood still through the 50 s of stepping, so the full 600 s remain.
  EXPECT_EQ(Text(view->registerTime), "开抢倒计时：10:00");
}

TEST_F(SeckillBehaviourTest, RegisteringShowsItsToastAndAFailedOneClearsTheLoading) {
  host.stored = Record(R"({"life":2,"free":1,"current":{"round":5,"end_timestamp":)" + std::to_string(host.now + 300) + "}}");
  view->Show(false);
  view->OnRegisterClicked();
  EXPECT_TRUE(view->registerLoading);
  view->OnRegisterClicked();  // ignored while the first is out
  ASSERT_TRUE(host.pendingRegister);
  // Taken out of the host before it is called, so a registration started from within the reply
  // could not overwrite the function being run.
  auto failed = std::move(host.pendingRegister);
  // Null stands for a failed request: the loading flag must clear so that the next click is
  // accepted, and no success toast may appear.
  failed(nullptr);
  EXPECT_FALSE(view->registerLoading);
  EXPECT_TRUE(host.messages.empty());

  view->OnRegisterClicked();
  ASSERT_TRUE(host.pendingRegister);
  // This host's Register does not store anything, so the test sets the new record before
  // answering. Its "my" round is what moves the view from registering to grabbing.
  host.stored = Record(R"({"life":1,"free":0,"my":{"round":5,"end_timestamp":)" + std::to_string(host.now + 300) +
                       R"(},"current":{"round":5,"end_timestamp":)" + std::to_string(host.now + 300) +
                       R"(},"next":{"round":6,"end_timestamp":)" + std::to_string(host.now + 3900) + "}}");
  host.pendingRegister(host.stored);
  // Comparing the whole list also shows that the failed attempt and the ignored click left no
  // message.
  EXPECT_EQ(host.messages, std::vector<std::string>{"报名成功"});
  EXPECT_TRUE(Shown(view->seckill)) << "registered: the grab view";
}

}  // namespace
