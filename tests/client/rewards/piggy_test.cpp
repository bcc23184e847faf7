// The voucher box panel: what it shows for a due and a spent box, the share it pays, and a
// claim the server refuses, in the game scene against the reference server.
#include <gtest/gtest.h>

#include "client/player/local_player.h"
#include "client/rewards/piggy.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/http/http_client.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

TEST(PiggyShare, TheShareRoundsUp) {
  struct Case {
    int64_t chips;
    float rate;
    int64_t share;
  };
  for (const Case& c : {Case{1000, 0.9f, 900}, Case{1001, 0.9f, 901}, Case{1, 0.9f, 1}, Case{0, 0.9f, 0},
                        Case{12345, 0.5f, 6173}, Case{3000000000LL, 0.5f, 1500000000LL}}) {
    EXPECT_EQ(Piggy::Share(c.chips, c.rate), c.share) << c.chips << " at " << c.rate;
  }
}

class PiggySceneTest : public ServerSceneTest {
 protected:
  void SetUp() override {
    ServerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    // The start-up's own requests and pop-ups settle first, so none of their answers lands on
    // the records a test sets.
    StepFor(1.0);
    ASSERT_TRUE(StepUntil([] { return engine::HttpClient::Instance().Pending() == 0; }, 20));
    panel = dynamic_cast<Piggy*>(ui->GetPanel("piggy"));
    ASSERT_NE(panel, nullptr);
  }
  // The client's view of the box, whatever the server holds.
  void Box(int64_t chips, int32_t chance) {
    auto box = std::make_shared<ChipsBoxInfo>(*LocalPlayer::chipsBoxInfo());
    box->chips = chips;
    box->chance = chance;
    LocalPlayer::UpdateChipsBoxInfo(box);
  }
  Piggy* panel = nullptr;
};

TEST_F(PiggySceneTest, ADueBoxOffersTheClaimAndASpentOneWaitsForTomorrow) {
  Box(12345, 1);
  ui->ShowPiggy();
  EXPECT_EQ(ui->Top(), panel);
  EXPECT_EQ(panel->balance->text(), "12345<size=36>红包券</size>");
  EXPECT_EQ(panel->about->text(), "约1.23元");
  EXPECT_TRUE(panel->btnClaim->interactable());
  EXPECT_TRUE(panel->btnClaimLine->activeSelf());
  EXPECT_EQ(panel->btnClaimText->text(), "立即领取");

  Box(99, 0);
  panel->OnShow({});
  EXPECT_EQ(panel->about->text(), "约0.01元");
  EXPECT_FALSE(panel->btnClaim->interactable());
  EXPECT_FALSE(panel->btnClaimLine->activeSelf());
  EXPECT_EQ(panel->btnClaimText->text(), "明日可领");
  panel->OnClaim();
  EXPECT_FALSE(panel->loading) << "a spent box sends nothing";
}

TEST_F(PiggySceneTest, AClaimTheServerRefusesChangesNothing) {
  // The guest's box on the server is empty, so the claim is not due there.
  Box(5000, 1);
  const int64_t before = LocalPlayer::GetChips();
  ui->ShowPiggy();
  panel->OnClaim();
  EXPECT_TRUE(panel->loading);
  panel->Close();
  EXPECT_EQ(ui->Top(), panel) << "closing waits for the answer";
  ASSERT_TRUE(StepUntil([&] { return !panel->loading; }, 20));
  EXPECT_EQ(ui->Top(), panel);
  EXPECT_EQ(LocalPlayer::GetChipsBoxChips(), 5000);
  EXPECT_EQ(LocalPlayer::GetChips(), before);
  panel->Close();
  StepFor(0.5);
  EXPECT_NE(ui->Top(), panel);
}

}  // namespace
