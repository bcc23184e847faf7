// The returning player's red packet in the game scene against the reference server: the plain
// claim pays the packet, the video claim pays the video's packet, and either clears it.
#include <gtest/gtest.h>

#include "client/ads/advertising_manager.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/rewards/common_reward.h"
#include "client/rewards/lucky_bag.h"
#include "client/game/red_packet.h"
#include "client/ui/ui_manager.h"
#include "engine/http/http_client.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

class LuckyBagSceneTest : public ServerSceneTest {
 protected:
  void AdjustRules(nlohmann::json& rules) override { rules["offline"]["after_seconds"] = 0; }
  void SetUp() override {
    ServerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    // The start-up's own requests and pop-ups settle first, so none of their answers lands on
    // the records a test sets.
    StepFor(1.0);
    ASSERT_TRUE(StepUntil([] { return engine::HttpClient::Instance().Pending() == 0; }, 20));
    panel = dynamic_cast<LuckyBag*>(ui->GetPanel("luckyBag"));
    ASSERT_NE(panel, nullptr);
  }
  // Any gap counts as away here, so logging in again leaves the packet.
  void ComeBack() {
    bool answered = false;
    ApiManager::Login([&](std::shared_ptr<LoginBean> login) {
      LocalPlayer::UpdateLoginData(login);
      // Kept as the splash keeps it after its login.
      LocalPlayer::UpdateRpOfflineNormal(login->rp_offline_normal);
      answered = true;
    });
    ASSERT_TRUE(StepUntil([&] { return answered; }, 20));
    ASSERT_NE(LocalPlayer::rpOfflineNormal(), nullptr);
  }
  CommonReward* Reward() { return dynamic_cast<CommonReward*>(ui->Top()); }
  LuckyBag* panel = nullptr;
};

TEST_F(LuckyBagSceneTest, ThePlainClaimPaysThePacketAndClearsIt) {
  ComeBack();
  if (HasFatalFailure()) return;
  const int64_t packet = LocalPlayer::rpOfflineNormal()->chips;
  ASSERT_GT(packet, 0);
  const int64_t before = LocalPlayer::GetChips();
  ui->ShowLuckyBag();
  panel->OnClaim();
  panel->OnClaim();  // a second press while the first is out sends nothing
  ASSERT_TRUE(StepUntil([&] { return !panel->loading; }, 20));
  EXPECT_EQ(LocalPlayer::GetChips(), before + packet);
  EXPECT_EQ(LocalPlayer::rpOfflineNormal(), nullptr);
  ASSERT_NE(Reward(), nullptr);
  EXPECT_EQ(Reward()->packet.chips, packet);
  EXPECT_TRUE(Reward()->packet.pop);
}

TEST_F(LuckyBagSceneTest, TheVideoClaimPaysTheVideosPacketShownDoubled) {
  ComeBack();
  if (HasFatalFailure()) return;
  const int64_t before = LocalPlayer::GetChips();
  ui->ShowLuckyBag();
  panel->OnDouble();
  ASSERT_TRUE(StepUntil([&] { return panel->loading; }, 20)) << "the claim goes out when the video closes";
  ASSERT_TRUE(StepUntil([&] { return !panel->loading; }, 20));
  ASSERT_NE(Reward(), nullptr);
  EXPECT_GT(Reward()->packet.chips, 0);
  EXPECT_EQ(Reward()->packet.multiple, 2.0f);
  EXPECT_EQ(LocalPlayer::GetChips(), before + Reward()->packet.chips) << "shown as paid";
  EXPECT_EQ(LocalPlayer::rpOfflineNormal(), nullptr);
}

}  // namespace
