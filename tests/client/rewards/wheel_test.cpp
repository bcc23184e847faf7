// The lucky wheel against a scripted server: it lands on the angle of the order the server
// lined up, shows the reward that order pays (or none), and keeps its records when the spin
// request fails.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/net/wire/json_interface.h"
#include "client/player/local_player.h"
#include "client/game/red_packet.h"
#include "client/rewards/wheel.h"
#include "tests/client/ads/ads_fixture.h"
#include "tests/client/rewards/layout_panel.h"

namespace {

using nettest::Envelope;

// Orders 1 and 3 multiply what the video is worth by their amount, and order 6 pays nothing. The
// 100 under chips_limit is the least a paying spin gives.
constexpr const char* kConfig = R"({"spin":{"daily_life":5,"items":[
  {"order":"1","type":2,"amount":1},{"order":"3","type":2,"amount":1.5},{"order":"6","type":0,"amount":0}]},
  "chips_limit":{"rpf_normal":{"min":100,"max":5000}}})";

// Captures the reward a spin asks to show instead of inspecting a reward panel, so an empty list
// means that nothing was paid out.
class WheelTest : public adstest::AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    engine::AdScript script = Script();
    script.firms = {{15, "945", 1, 0.02, 0.02}};  // every video is worth exactly 0.02
    sdk().SetScript(script);
    LocalPlayer::UpdateConfigData(JsonInterface::ToObject<ConfigBean>(kConfig));
    wheel = rewardtest::FromLayout<Wheel>("Wheel", canvas);
    ASSERT_NE(wheel, nullptr);
    ui->SetPanel("spinPanel", wheel);
    ui->onPanelRequested.AddListener([this](const std::string& field, const std::any& data) {
      // Other panels are requested through the same event, the wheel included, so the rest are
      // skipped.
      if (field != "commonReward") return;
      if (const auto* p = std::any_cast<RedPacket>(&data)) rewards.push_back(*p);
    });
  }

  void AdLevel(int level) {
    auto b = std::make_shared<Balance>(*LocalPlayer::balance());
    // Copying the balance copies only the pointer to this part. Without a second copy the new
    // level would be written into the record still in use.
    b->ad2chips = std::make_shared<Ad2Chips>(*b->ad2chips);
    b->ad2chips->ad_level = level;
    LocalPlayer::UpdateBalance(b);
  }
  void Spin(const std::string& json) { LocalPlayer::UpdateSpinInfo(JsonInterface::ToObject<SpinInfo>(json)); }

  void OpenAndSpin() {
    // A spin is paid for with a video, so one has to be loaded before the wheel is pressed.
    LoadVideo();
    ui->ShowWheel();
    StepFor(0.5);
    wheel->OnWheel();
  }

  Wheel* wheel = nullptr;
  std::vector<RedPacket> rewards;
};

TEST_F(WheelTest, LandsOnTheServersOrderAndShowsItsReward) {
  struct Case {
    const char* what;
    int order, doubled, adLevel;
    float angle;
    int rewardChips;  // -1: no reward panel
    float multiple;
  } cases[] = {
      {"order 3 doubled", 3, 1, 1, 330, 600, 2},  // 2 x 0.02 x 1.5 x 10000
      {"order 1", 1, 0, 1, 270, 200, 1},
      {"order 3 with ad level 0 pays the minimum", 3, 0, 0, 330, 100, 1},
      {"order 6 pays nothing", 6, 0, 1, 90, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rewards.clear();
    AdLevel(c.adLevel);
    Spin(R"({"life":2,"doubled":)" + std::to_string(c.doubled) + R"(,"reward_order":)" + std::to_string(c.order) + "}");
    // The answer already names the next order, 4. The wheel must land on the order held before the
    // request, so reading it too late would give the wrong angle and reward.
    server.Enqueue("api/spin/play", {200, Envelope(0, R"({"spin":{"life":1,"doubled":0,"reward_order":4},
        "custom_sign":{"days":1,"today_completed":1,"need_spin":0}})")});
    OpenAndSpin();
    // Waits for the request to start first. The wait for its end would otherwise succeed at once,
    // before anything was sent.
    ASSERT_TRUE(PumpUntil([&] { return wheel->loading; }, std::chrono::seconds(10)));
    // While the request is out the disc keeps turning; it settles only after the answer.
    ASSERT_TRUE(PumpUntil([&] { return !wheel->loading; }, std::chrono::seconds(10)));
    EXPECT_FALSE(wheel->running);
    EXPECT_FLOAT_EQ(wheel->Angle(), c.angle);
    // Checks the disc itself and not just the stored angle. Adding 360 before fmod turns a
    // negative rotation into its positive equal: -30 becomes 330.
    EXPECT_NEAR(std::fmod(wheel->wheel->localEulerAngles().z + 360.0f, 360.0f), c.angle, 0.01f);
    EXPECT_EQ(wheel->surplus->text(), "剩余1次");
    EXPECT_EQ(LocalPlayer::GetSpinNextReward(), 4);
    if (c.rewardChips < 0) {
      EXPECT_TRUE(rewards.empty());
    } else {
      ASSERT_EQ(rewards.size(), 1u);
      EXPECT_EQ(rewards[0].chips, c.rewardChips);
      EXPECT_TRUE(rewards[0].pop);
      EXPECT_FLOAT_EQ(rewards[0].multiple, c.multiple);
    }
    // Closes what is open, so the next case opens the wheel afresh.
    ui->Clear();
  }
}

TEST_F(WheelTest, AFailedSpinSettlesOnTheChosenAngleAndKeepsTheRecords) {
  AdLevel(1);
  Spin(R"({"life":2,"doubled":0,"reward_order":5})");
  // The HTTP status is 200 and the failure lies in the envelope's code, so this covers a refusal
  // by the server and not a lost connection.
  server.Enqueue("api/spin/play", {200, Envelope(1005, "null")});
  OpenAndSpin();
  ASSERT_TRUE(PumpUntil([&] { return wheel->loading; }, std::chrono::seconds(10)));
  ASSERT_TRUE(PumpUntil([&] { return !wheel->loading; }, std::chrono::seconds(10)));
  EXPECT_FLOAT_EQ(wheel->Angle(), 210);
  EXPECT_TRUE(rewards.empty());
  // Life and order are left as they were, so the player loses no spin and the same order is still
  // lined up.
  EXPECT_EQ(LocalPlayer::GetSpinLife(), 2);
  EXPECT_EQ(LocalPlayer::GetSpinNextReward(), 5);
}

TEST_F(WheelTest, NoSpinsLeftRefusesBeforeAnyVideo) {
  Spin(R"({"life":0,"doubled":0,"reward_order":3})");
  OpenAndSpin();
  EXPECT_EQ(ToastText(), Wheel::kNoSpins);
  // No video may have been shown, since the player would have watched it for nothing.
  EXPECT_EQ(sdk().showCount(kVideoUnit), 0);
  EXPECT_FALSE(wheel->loading);
  // Without a lined-up order and no interstitial to show, the player is told so.
  Spin(R"({"life":2,"doubled":0,"reward_order":0})");
  // The wheel is still open from the first part, so it is pressed again without reopening.
  wheel->OnWheel();
  EXPECT_EQ(ToastText(), Wheel::kNoVideo);
  EXPECT_EQ(sdk().showCount(kVideoUnit), 0);
}

}  // namespace
