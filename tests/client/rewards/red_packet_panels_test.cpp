// The red packet family in the game scene: the unopened packet and its claim, the opened
// packet's look and first-time tip, and the generic reward's multiplier.
#include <gtest/gtest.h>

#include <any>

#include "client/player/player.h"
#include "client/rewards/common_reward.h"
#include "client/game/red_packet.h"
#include "client/rewards/red_packet_panel.h"
#include "client/rewards/red_packet_reward.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

// Each test builds a RedPacket by value, hands it to the UI manager inside a std::any and reads
// the panel that comes up through its members. A claim runs the packet's own open handler, which
// reports the result by calling opened on the packet it is given, so these tests need no server
// answer to settle a claim. The claims counter shows when, and how often, a panel asked. The steps
// of game time between calls let panels finish appearing or closing, so a check moved across one
// reads a different state.
class RedPacketPanelsTest : public ServerSceneTest {
 protected:
  // A packet whose claim answers with `succeed`, counting its calls.
  RedPacket Packet(bool big, bool succeed) {
    RedPacket packet;
    packet.title = "气泡红包";
    packet.chips = 1234;
    packet.big = big;
    // The answer is given inside the call, so the counter and the panel's loading flag can be
    // checked straight after Open(). succeed is captured by copy because the handler outlives this
    // function.
    packet.open = [this, succeed](RedPacket& p) {
      ++claims;
      p.opened(succeed);
    };
    return packet;
  }
  int claims = 0;
};

TEST_F(RedPacketPanelsTest, TheUnopenedPacketTakesItsLookFromTheSizeAndClosesOnlyOnASuccessfulClaim) {
  struct Case {
    bool big;
    bool succeed;
    glm::vec4 title;
    std::string background;
  };
  const Case cases[] = {
      {true, true, RedPacket::Colour(255, 61, 81), "red_packet"},
      {false, false, RedPacket::Colour(255, 251, 122), "red_packet"},
  };
  for (const Case& c : cases) {
    ui->ShowRedPacket(std::any(Packet(c.big, c.succeed)));
    StepFor(0.5);
    auto* panel = dynamic_cast<RedPacketPanel*>(ui->Top());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->titleText->text(), "气泡红包");
    EXPECT_EQ(panel->titleText->color(), c.title) << c.big;
    EXPECT_EQ(panel->desc->color(), c.big ? RedPacket::Colour(204, 68, 0) : RedPacket::Colour(163, 0, 54));
    // The counter runs on through both cases, so each one compares with its own starting value.
    const int before = claims;
    panel->Open();
    EXPECT_EQ(claims, before + 1);
    EXPECT_FALSE(panel->loading);
    StepFor(0.5);
    EXPECT_EQ(ui->Top() == panel, !c.succeed) << "a failed claim leaves the packet for another try";
    if (!c.succeed) {
      // The refused packet is still on top; closing it by hand makes the empty-stack check below
      // hold for both cases.
      panel->Close();
      StepFor(0.5);
    }
    EXPECT_EQ(ui->Top(), nullptr);
  }
}

TEST_F(RedPacketPanelsTest, APacketForAVideoClaimsOnlyAfterTheVideoAndCarriesItsWorth) {
  RedPacket packet = Packet(false, true);
  packet.ad = true;
  packet.adType = "12";
  AdInfo seen;
  // The handler reads adInfo from p, the packet it is handed, because std::any took a copy and the
  // local packet no longer changes with the panel's.
  packet.open = [&](RedPacket& p) {
    ++claims;
    seen = p.adInfo;
    p.opened(true);
  };
  ui->ShowRedPacket(std::any(packet));
  StepFor(0.5);
  auto* panel = dynamic_cast<RedPacketPanel*>(ui->Top());
  ASSERT_NE(panel, nullptr);
  panel->Open();
  EXPECT_EQ(claims, 0) << "no claim before the video";
  ASSERT_TRUE(StepUntil([&] { return claims == 1; }, 20));
  EXPECT_FALSE(seen.ad_source.empty());
  EXPECT_GT(seen.network_worth, 0.0);
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), nullptr);
}

TEST_F(RedPacketPanelsTest, TheOpenedPacketShowsTheAmountAndBalanceAndItsTipOncePerInstall) {
  RedPacket packet = Packet(false, true);
  bool called = false;
  packet.callback = [&]() {
    called = true;
    return false;
  };
  for (int round = 0; round < 2; ++round) {
    // Reset each round, so the second close has to run the callback again to pass.
    called = false;
    auto* panel = dynamic_cast<RedPacketReward*>(ui->ShowRedPacketReward(std::any(packet)));
    ASSERT_NE(panel, nullptr);
    StepFor(0.5);
    EXPECT_EQ(panel->balance->text(), "1234");
    EXPECT_EQ(panel->desc->text(), RedPacketReward::BalanceLine());
    // rfind with start position 0 can match only at index 0, which makes this a starts-with check.
    EXPECT_EQ(panel->desc->text().rfind("当前余额：约", 0), 0u);
    EXPECT_EQ(panel->tips->activeSelf(), round == 0) << "the tip shows on the first packet only";
    EXPECT_TRUE(Player::IsGuide(RedPacketReward::kTipGuide));
    panel->OnClose();
    EXPECT_TRUE(called);
    StepFor(0.5);
    EXPECT_EQ(ui->Top(), nullptr) << "a callback answering false lets the panel close";
  }
}

TEST_F(RedPacketPanelsTest, AMultipliedRewardShowsTheBaseThenTheBadgeThenTheFullAmount) {
  RedPacket packet;
  packet.chips = 5000;
  packet.multiple = 2;
  ui->ShowCommonReward(std::any(packet));
  auto* panel = dynamic_cast<CommonReward*>(ui->Top());
  ASSERT_NE(panel, nullptr);
  // 5000 with a multiple of 2 starts at 5000 / 2 = 2500. This is read before any step, while the
  // first phase is still showing.
  EXPECT_EQ(panel->balance->text(), "2500");
  EXPECT_TRUE(panel->multi->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(panel->multi->transform()->localPosition().x, 30.0f * 4 + 180.0f);
  StepFor(0.7);
  EXPECT_GT(panel->multi->transform()->localScale().x, 1.0f) << "the badge grows after 0.6 s";
  EXPECT_EQ(panel->balance->text(), "2500");
  // 0.7 + 0.4 = 1.1 s after opening, the badge is gone and the full amount has replaced the base.
  StepFor(0.4);
  EXPECT_FALSE(panel->multi->gameObject()->activeSelf());
  EXPECT_EQ(panel->balance->text(), "5000");
  panel->Close();

  packet.multiple = 1;
  // Gives the close time to finish before the same panel is shown again; the old pointer is reused
  // for the checks below.
  StepFor(0.5);
  ui->ShowCommonReward(std::any(packet));
  EXPECT_EQ(panel->balance->text(), "5000");
  EXPECT_FALSE(panel->multi->gameObject()->activeSelf()) << "no badge without a multiplier";
}

}  // namespace
