// The headless run's gift visit in the game scene against the reference server: it claims the
// returning player's red packet and the new-user task day that is due, through their panels,
// tallies each path whose answer came with a record, and leaves alone what is not on offer.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "client/app/explore_gifts.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/rewards/sign_in_panel.h"
#include "client/ui/ui_manager.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

class ExploreGiftsTest : public ServerSceneTest {
 protected:
  // Any gap counts as away, so the next login leaves a red packet.
  void AdjustRules(nlohmann::json& rules) override { rules["offline"]["after_seconds"] = 0; }
  void SetUp() override {
    ServerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    SettleStartUp();
  }
  std::map<std::string, int> Visit() {
    std::map<std::string, int> answered;
    ExploreGifts::Visit([this](const std::function<bool()>& done, double seconds) { return StepUntil(done, seconds); },
                        [&answered](const std::string& path) { ++answered[path]; });
    return answered;
  }
};

TEST_F(ExploreGiftsTest, TheVisitClaimsWhatIsOfferedOnceAndNothingElse) {
  bool answered = false;
  std::shared_ptr<Game> game;
  ApiManager::Login([&](std::shared_ptr<LoginBean> login) {
    LocalPlayer::UpdateLoginData(login);
    LocalPlayer::UpdateRpOfflineNormal(login ? login->rp_offline_normal : nullptr);
    if (login && login->game) game = std::make_shared<Game>(*login->game);
    answered = true;
  });
  ASSERT_TRUE(StepUntil([&] { return answered; }, 20));
  ASSERT_NE(LocalPlayer::rpOfflineNormal(), nullptr);
  ASSERT_NE(game, nullptr);
  // The packet is offered from the second level on; the server pays it at any level.
  game->level = 2;
  LocalPlayer::UpdateGameInfo(game, false);
  ASSERT_TRUE(LocalPlayer::HasOffline());
  // Today's sign-in reaches the first day of the sign-in task.
  auto* sign = dynamic_cast<SignInPanel*>(ui->GetPanel("signPanel"));
  ASSERT_NE(sign, nullptr);
  ui->ShowSign();
  sign->OnSign();
  ASSERT_TRUE(StepUntil([&] { return !sign->loading && LocalPlayer::IsSignToday(); }, 20));
  ui->Clear();
  const int64_t chips = LocalPlayer::GetChips();
  const int64_t packet = LocalPlayer::GetOfflineChips();
  ASSERT_GT(packet, 0);
  ASSERT_FALSE(LocalPlayer::HasChipsBoxChance());

  const auto first = Visit();
  EXPECT_EQ(first, (std::map<std::string, int>{{"api/rp_offline/claim_no_ad", 1}, {"api/task/claim", 1}}));
  EXPECT_EQ(LocalPlayer::GetChips(), chips + packet);
  EXPECT_EQ(LocalPlayer::GetTaskScores(), LocalPlayer::GetTaskScoresByLevel(0));
  EXPECT_EQ(ui->Top(), nullptr) << "the visit leaves no panel open";

  EXPECT_TRUE(Visit().empty()) << "nothing more is due";
}

}  // namespace
