// The daily sign-in and the streak check-in against a scripted server: the first sign-in is
// free and later ones go through a video, the reward shown is what the server paid, the slots
// and the streak view draw their records, and milestone claims reach the server only for
// milestones that exist.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/net/wire/json_interface.h"
#include "client/player/local_player.h"
#include "client/game/red_packet.h"
#include "client/rewards/sign_in_panel.h"
#include "client/rewards/sign_panel.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/client/ads/ads_fixture.h"
#include "tests/client/rewards/layout_panel.h"

namespace {

using nettest::Envelope;

// Drives the daily sign-in panel and the streak panel, both built from their layouts, with records
// parsed from JSON and replies queued on the fixture's server. A claim test puts its record into
// LocalPlayer, opens the panel, queues the reply before the press that needs it and then pumps
// until the answer has been handled. It then compares the request the server received with what
// LocalPlayer holds. Daily rewards are caught as panel requests to the UI manager and collected in
// rewards. The lookup helpers turn a missing child into a null, a marker text or false, so a wrong
// path fails a check instead of crashing.
engine::GameObject* Find(engine::GameObject* root, const std::string& path) {
  engine::Transform* t = root->transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}
std::string TextAt(engine::GameObject* root, const std::string& path) {
  engine::GameObject* go = Find(root, path);
  return go && go->GetComponent<engine::Text>() ? go->GetComponent<engine::Text>()->text() : "<none>";
}
// Reads the object's own flag, not its parents'. A missing child also counts as inactive, so an
// expected false does not prove that the child exists.
bool ActiveAt(engine::GameObject* root, const std::string& path) {
  engine::GameObject* go = Find(root, path);
  return go && go->activeSelf();
}

class SignInTest : public adstest::AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    // The local first-day figure of 3000 differs on purpose from the 2500 the first test's server
    // pays, so a panel showing the local figure would be caught.
    LocalPlayer::UpdateConfigData(JsonInterface::ToObject<ConfigBean>(R"({"sign":{"ad_rate":1,"first_day_chips":3000}})"));
    daily = rewardtest::FromLayout<SignInPanel>("SignInPanel", canvas);
    ASSERT_NE(daily, nullptr);
    ui->SetPanel("signPanel", daily);
    streak = rewardtest::FromLayout<SignPanel>("SignPanel", canvas);
    ASSERT_NE(streak, nullptr);
    ui->SetPanel("customSignPanel", streak);
    // The listener sees requests for every panel, hence the filter on the field name. The pointer
    // form of any_cast gives null for another payload type instead of throwing.
    ui->onPanelRequested.AddListener([this](const std::string& field, const std::any& data) {
      if (field != "commonReward") return;
      if (const auto* p = std::any_cast<RedPacket>(&data)) rewards.push_back(*p);
    });
  }

  // A chance of 1 means today's sign-in is still due, 0 that it is done. position is the number of
  // slots drawn as claimed: 2 marks slots 0 and 1.
  void SignRecord(int count, int chance, int position) {
    LocalPlayer::UpdateSignInfo(JsonInterface::ToObject<SignBean>(
        R"({"position":)" + std::to_string(position) + R"(,"orders":[1,1,1,1,1,1,1],"sign_chance":)" +
        std::to_string(chance) + R"(,"sign_count":)" + std::to_string(count) +
        R"(,"sign_min_chips":100,"sign_max_chips":3000})"));
  }
  // The sign-in answer: the next record and a balance `paid` vouchers above the current one.
  std::string Answer(int count, int64_t paid) {
    // The balance is worked out when this is called, so the answer has to be built before the
    // claim changes the chips. With 400 chips held and 2500 paid, it carries 2900.
    return Envelope(0, R"({"sign":{"position":1,"orders":[1,1,1,1,1,1,1],"sign_chance":0,"sign_count":)" +
                           std::to_string(count) + R"(},"balance":{"chips":)" +
                           std::to_string(LocalPlayer::GetChips() + paid) + "}}");
  }
  void Open() {
    ui->ShowSign();
    StepFor(0.5);
  }

  SignInPanel* daily = nullptr;
  SignPanel* streak = nullptr;
  std::vector<RedPacket> rewards;
};

TEST_F(SignInTest, FirstSignInIsFreeAndShowsWhatTheServerPaid) {
  // No sign-ins so far and one due: the state in which the claim is free.
  SignRecord(0, 1, 0);
  Open();
  engine::GameObject* claim = daily->claim->gameObject();
  EXPECT_EQ(TextAt(claim, "Text"), SignInPanel::kClaim);
  EXPECT_TRUE(daily->claim->interactable());
  EXPECT_FALSE(ActiveAt(claim, "Image"));  // no video mark on the free one
  // The server pays 2500 although the local first-day figure says 3000: the player sees 2500.
  server.Enqueue("api/sign/sign", {200, Answer(1, 2500)});
  const int64_t before = LocalPlayer::GetChips();
  daily->claim->onClick.Invoke();
  EXPECT_TRUE(daily->loading);
  // loading falls once the answer has been handled, so the request, the reward and the balance can
  // all be read after it.
  ASSERT_TRUE(PumpUntil([&] { return !daily->loading; }));
  EXPECT_EQ(sdk().showCount(kVideoUnit), 0);
  const auto sent = server.RequestsTo("api/sign/sign");
  ASSERT_EQ(sent.size(), 1u);
  // A free claim carries no ad data, in contrast to the one made after a video.
  EXPECT_FALSE(sent[0].Param("ad_source").has_value());
  ASSERT_EQ(rewards.size(), 1u);
  EXPECT_EQ(rewards[0].chips, 2500);
  EXPECT_EQ(LocalPlayer::GetChips(), before + 2500);
  EXPECT_TRUE(LocalPlayer::IsSignToday());
}

TEST_F(SignInTest, LaterSignInsGoThroughAVideo) {
  SignRecord(3, 1, 3);
  // The video has to be ready before the press, since the show count is checked immediately after
  // it.
  LoadVideo();
  Open();
  engine::GameObject* claim = daily->claim->gameObject();
  EXPECT_TRUE(ActiveAt(claim, "Image"));
  // The label moves aside to make room for the video mark.
  EXPECT_FLOAT_EQ(claim->transform()->Find("Text")->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition().x,
                  SignInPanel::kMarkTextX);
  server.Enqueue("api/sign/sign", {200, Answer(4, 180)});
  daily->claim->onClick.Invoke();
  // Nothing goes to the server until the video has closed.
  EXPECT_EQ(sdk().showCount(kVideoUnit), 1);
  EXPECT_TRUE(server.RequestsTo("api/sign/sign").empty());
  StepFor(3.2);
  // Waits for the reward itself, because the request is sent only after the video and its answer
  // comes later still.
  ASSERT_TRUE(PumpUntil([&] { return !rewards.empty(); }));
  const auto sent = server.RequestsTo("api/sign/sign");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].Param("ad_source").has_value());
  EXPECT_TRUE(sent[0].Param("network_worth").has_value());
  EXPECT_EQ(rewards[0].chips, 180);
}

TEST_F(SignInTest, FailedSignInKeepsTheRecordAndShowsNothing) {
  SignRecord(0, 1, 0);
  Open();
  // The HTTP status is 200 and the refusal sits in the envelope's code, so the client must look
  // past the transport result to notice it.
  server.Enqueue("api/sign/sign", {200, Envelope(1013, "null")});
  daily->OnSign();
  ASSERT_TRUE(PumpUntil([&] { return !daily->loading; }));
  EXPECT_TRUE(rewards.empty());
  EXPECT_FALSE(LocalPlayer::IsSignToday());
  EXPECT_EQ(LocalPlayer::GetSignCount(), 0);
}

TEST_F(SignInTest, SlotsAndButtonShowTheWeek) {
  // Five sign-ins in total, but position 2 decides the drawing: slots 0 and 1 are claimed and
  // faded to 0.3, slots from 2 on stay opaque. No chance is left, so the button shows the done
  // text.
  SignRecord(5, 0, 2);
  Open();
  EXPECT_EQ(TextAt(daily->claim->gameObject(), "Text"), SignInPanel::kDone);
  EXPECT_FALSE(daily->claim->interactable());
  EXPECT_TRUE(Find(daily->claim->gameObject(), "Text")->GetComponent<engine::Outline>()->enabled());
  struct Slot {
    int i;
    bool claimed;
    float alpha;
  } slots[] = {{0, true, 0.3f}, {1, true, 0.3f}, {2, false, 1.0f}, {6, false, 1.0f}};
  for (const auto& s : slots) {
    engine::GameObject* slot = daily->days[s.i].Get();
    EXPECT_EQ(TextAt(slot, "Text"), "第" + std::to_string(s.i + 1) + "天");
    EXPECT_EQ(ActiveAt(slot, "Claimed"), s.claimed) << s.i;
    EXPECT_FLOAT_EQ(slot->GetComponent<engine::Image>()->color().a, s.alpha) << s.i;
    EXPECT_FLOAT_EQ(Find(slot, "Icon")->GetComponent<engine::Image>()->color().a, s.alpha) << s.i;
  }
  // Today's sign-in is done: the button does nothing.
  daily->claim->onClick.Invoke();
  // Calling the handler directly shows that it turns a spent day down itself, whatever state the
  // button is in.
  daily->OnSign();
  // Leaves time for a stray request to reach the server before the list is checked.
  StepFor(0.2);
  EXPECT_TRUE(server.RequestsTo("api/sign/sign").empty());
}

// With 3 days done, the milestones cover each state the view draws: 1 is claimed, 2 is reached
// exactly (3 of 3) and unclaimed, 3 is locked (3 of 7), and 4 has no record.
constexpr const char* kStreak = R"({"days":3,"today_completed":0,"need_spin":2,"status":{
  "1":{"claimed":1,"day_count":1,"cash":"0.3"},
  "2":{"claimed":0,"day_count":3,"cash":"1"},
  "3":{"claimed":0,"day_count":7,"cash":"3"}}})";

TEST_F(SignInTest, StreakViewDrawsEachMilestone) {
  LocalPlayer::UpdateCustomSign(JsonInterface::ToObject<CustomSign>(kStreak));
  ui->ShowCustomSign();
  StepFor(0.5);
  auto* view = streak->behavious.Get();
  EXPECT_EQ(view->days->text(), "3<size=54>天</size>");
  EXPECT_EQ(view->surpuls->text(), "转<color=#FE1E68>2</color>次转盘，即可完成今日打卡");

  // rects counts from 0 while the milestone orders count from 1, so rects[0] is order 1.
  engine::GameObject* done = view->rects[0].Get();
  EXPECT_EQ(TextAt(done, "Cash"), "0.3<size=48>元</size>");
  EXPECT_FLOAT_EQ(Find(done, "Cash")->GetComponent<engine::Text>()->color().g, 76 / 255.0f);
  EXPECT_TRUE(ActiveAt(done, "Opened"));
  EXPECT_FALSE(ActiveAt(done, "Close"));

  engine::GameObject* due = view->rects[1].Get();
  EXPECT_EQ(TextAt(due, "Continue"), "连续打卡3天");
  EXPECT_TRUE(ActiveAt(due, "Close/Icon"));
  EXPECT_FALSE(ActiveAt(due, "Close/Pro"));
  EXPECT_FALSE(ActiveAt(due, "Running"));
  StepFor(0.3);  // the claim button pulses on unscaled time
  EXPECT_LT(Find(due, "Close/Icon")->transform()->localScale().x, 1.0f);

  engine::GameObject* locked = view->rects[2].Get();
  EXPECT_FALSE(ActiveAt(locked, "Close/Icon"));
  EXPECT_TRUE(ActiveAt(locked, "Running"));
  EXPECT_EQ(TextAt(locked, "Close/Pro/Count"), "3/7");
  // The bar's full width is 240 - 6 = 234, so 3 of 7 days fill 234 * 3 / 7, about 100.29.
  const float f = 240 - 6;
  EXPECT_NEAR(Find(locked, "Close/Pro/Bg/Pro")->GetComponent<engine::RectTransform>()->sizeDelta().x, f * 3 / 7, 0.01);

  EXPECT_FALSE(view->rects[3]->activeSelf());  // no milestone 4
}

TEST_F(SignInTest, MilestoneClaimsOnlyExistingOrders) {
  LocalPlayer::UpdateCustomSign(JsonInterface::ToObject<CustomSign>(kStreak));
  ui->ShowCustomSign();
  StepFor(0.5);
  auto* view = streak->behavious.Get();
  // The record holds orders 1 to 3, so these are just below the range, just above it, far above it
  // and negative. Each must be dropped without a request.
  for (int order : {0, 4, 9, -1}) view->Claim(order);
  StepFor(0.2);
  EXPECT_TRUE(server.RequestsTo("api/custom_sign/apply").empty());

  // The reply marks milestone 2 as claimed and states the whole balance, not a gain, so the chips
  // end at exactly 10000.
  server.Enqueue("api/custom_sign/apply", {200, Envelope(0, R"({"custom_sign":{"days":3,"need_spin":2,"status":{
      "1":{"claimed":1,"day_count":1,"cash":"0.3"},"2":{"claimed":1,"day_count":3,"cash":"1"},
      "3":{"claimed":0,"day_count":7,"cash":"3"}}},"balance":{"chips":10000}})")});
  // The second rect's button must send order 2, not its index 1.
  Find(view->rects[1].Get(), "Close/Icon")->GetComponent<engine::Button>()->onClick.Invoke();
  EXPECT_TRUE(view->loading);
  ASSERT_TRUE(PumpUntil([&] { return !view->loading; }));
  const auto sent = server.RequestsTo("api/custom_sign/apply");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Param("order").value_or(""), "2");
  EXPECT_EQ(ToastText(), CustomSignView::SignBehavious::kClaimed);
  EXPECT_TRUE(ActiveAt(view->rects[1].Get(), "Opened"));
  EXPECT_EQ(LocalPlayer::GetChips(), 10000);
}

// True needs a milestone that is both reached and unclaimed. An absent status, an empty one, a
// claimed milestone and one that is a day short (2 of 3) all give false, while 3 of 3 counts as
// reached.
TEST_F(SignInTest, CanClaimedWhenAReachedMilestoneIsUnclaimed) {
  struct Case {
    const char* json;
    bool expected;
  } cases[] = {
      {R"({"days":3})", false},
      {R"({"days":3,"status":{}})", false},
      {R"({"days":3,"status":{"1":{"claimed":1,"day_count":1}}})", false},
      {R"({"days":3,"status":{"1":{"claimed":0,"day_count":3}}})", true},
      {R"({"days":2,"status":{"1":{"claimed":0,"day_count":3}}})", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CustomSignView::SignBehavious::CanClaimed(JsonInterface::ToObject<CustomSign>(c.json)), c.expected)
        << c.json;
  }
  // A null record, as before any streak data has arrived, must answer false rather than be
  // dereferenced.
  EXPECT_FALSE(CustomSignView::SignBehavious::CanClaimed(nullptr));
}

}  // namespace
