// The level's end in the game scene after a real start-up against the reference server: the
// level-complete panel, its final report, its OK and the level-clear red packet it offers for
// a video, including the server refusing the level.
#include <gtest/gtest.h>

#include <unistd.h>

#include <any>
#include <filesystem>

#include "client/ads/top_on_advertising.h"
#include "client/app/lunaveo_app.h"
#include "client/app/splash_scene.h"
#include "client/game/game_controller.h"
#include "client/game/tap_to_play.h"
#include "client/net/api_manager.h"
#include "client/net/networking.h"
#include "client/net/wire/deployment_settings.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/rewards/completed_panel.h"
#include "client/game/red_packet.h"
#include "client/rewards/red_packet_reward.h"
#include "client/startup/loading_server.h"
#include "client/ui/ui_manager.h"
#include "client/util/time_utils.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/http/http_client.h"
#include "engine/platform/ad_mediation_sdk.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

// Ends levels in two ways: one test plays through to the finish, the others call
// GameController::ShowCompleted directly. The server's answer to the final report comes
// asynchronously, so the tests step frames until ApiManager or the panel reflects it, and an OK
// pressed before that point is a case of its own. A finished scene change is recognised by a new
// game controller, and LocalPlayer's level then tells the next level from a replay.
class LevelEndTest : public ServerSceneTest {
 protected:
  void SetUp() override {
    ServerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    panel = dynamic_cast<CompletedPanel*>(ui->GetPanel("completedPanel"));
    ASSERT_NE(panel, nullptr);
  }

  void StartLevel() {
    // The flag is static and outlives a scene, so it is set here and not taken as an earlier test
    // left it.
    TapToPlay::first = false;
    for (engine::GameObject* go : engine::GameObject::AllObjects()) {
      // Only prompts active in the hierarchy are tapped.
      if (auto* prompt = go->GetComponent<TapToPlay>(); prompt && go->activeInHierarchy()) prompt->OnTap();
    }
    ASSERT_TRUE(StepUntil([] { return GameController::IsGameStarted(); }, 30));
  }

  // Waits until the scene of the next level replaced `old`.
  bool NextSceneLoaded(const engine::Ref<GameController>& old, double seconds) {
    // Both halves are needed: the old controller can still be the instance while the load runs,
    // and there may be none between the two scenes. The caller must take its Ref before the press
    // that starts the load, or it would hold the new controller.
    return StepUntil([&old] { return GameController::Instance() != nullptr && !old; }, seconds);
  }

  bool OverlayShowing() {
    // No overlay object counts as not showing.
    LoadingServer* overlay = LoadingServer::Instance();
    return overlay != nullptr && overlay->isShowing();
  }

  CompletedPanel* panel = nullptr;
};

TEST_F(LevelEndTest, ThePanelOpensAtTheFinishReportsTheLevelAndOkLoadsTheNextLevel) {
  // Read before play, because the accepted report raises it.
  const int32_t level = LocalPlayer::GetLevel();
  StartLevel();
  // Played to the finish without a cut: the level still ends by completion.
  ASSERT_TRUE(StepUntil([] { return GameController::IsCompletedShown(); }, 120));
  EXPECT_EQ(UIManager::Instance()->Top(), panel);
  EXPECT_FALSE(panel->content->gameObject()->activeSelf()) << "the content waits 0.8 s";
  EXPECT_FALSE(panel->background->enabled());
  // With the next step of 0.4 s this brackets the delay: still hidden at 0.5 s, shown at 0.9 s.
  StepFor(0.5);
  EXPECT_FALSE(panel->content->gameObject()->activeSelf());
  StepFor(0.4);
  EXPECT_TRUE(panel->content->gameObject()->activeSelf());
  EXPECT_TRUE(panel->background->enabled());
  ASSERT_TRUE(StepUntil([] { return ApiManager::IsGameCompleted(); }, 20));
  EXPECT_EQ(LocalPlayer::GetLevel(), level + 1) << "the server advanced the level on the report";
  // A few frames for the panel to react to the acceptance that ApiManager already knows of.
  StepFor(0.1);
  EXPECT_TRUE(panel->btn->gameObject()->activeSelf()) << "the video is offered once the level is accepted";
  ASSERT_NE(panel->confetti(), nullptr);
  StepFor(5.0);
  EXPECT_EQ(panel->confetti(), nullptr) << "the confetti goes after 5 s";

  const engine::Ref<GameController> old(GameController::Instance());
  panel->okButton->onClick.Invoke();
  EXPECT_TRUE(NextSceneLoaded(old, 10));
  EXPECT_EQ(LocalPlayer::GetLevel(), level + 1);
}

TEST_F(LevelEndTest, AnOkBeforeTheAcceptanceWaitsTwoSecondsForTheOverlayAndGoesOnWhenItArrives) {
  StartLevel();
  GameController::ShowCompleted();
  EXPECT_TRUE(ApiManager::IsLevelReportOut()) << "the final report went out on show";
  EXPECT_FALSE(panel->btn->gameObject()->activeSelf()) << "no video before the level is accepted";
  const engine::Ref<GameController> old(GameController::Instance());
  // No frame is stepped between ShowCompleted and this press, so it comes while the report is
  // still out; the assertion on IsGameCompleted below guards that.
  panel->OnOKClicked();
  EXPECT_TRUE(panel->show);
  ASSERT_FALSE(ApiManager::IsGameCompleted());
  StepFor(kFrame);
  EXPECT_FALSE(OverlayShowing()) << "the first press shows nothing for 2 s";
  EXPECT_TRUE(NextSceneLoaded(old, 20)) << "the acceptance after the press loads the next level";
  EXPECT_FALSE(OverlayShowing());
}

TEST_F(LevelEndTest, ARefusedLevelEndFreesThePanelAndOkLoadsTheLevelAgain) {
  // Not started: the server refuses the level's report.
  const int32_t level = LocalPlayer::GetLevel();
  GameController::ShowCompleted();
  // Both presses fall before the answer, so the refusal has to clear whatever waiting they began.
  panel->OnOKClicked();
  panel->OnOKClicked();
  ASSERT_TRUE(StepUntil([&] { return panel->refused(); }, 20));
  EXPECT_FALSE(OverlayShowing()) << "the overlay does not stay over a refused level";
  EXPECT_FALSE(ApiManager::IsGameCompleted());
  EXPECT_FALSE(panel->btn->gameObject()->activeSelf()) << "no video for a level that is not accepted";
  const engine::Ref<GameController> old(GameController::Instance());
  // After a refusal OK no longer waits for acceptance: this single press has to start the load,
  // and the unchanged level shows it is a replay.
  panel->OnOKClicked();
  EXPECT_TRUE(NextSceneLoaded(old, 10));
  EXPECT_EQ(LocalPlayer::GetLevel(), level) << "the level is played again";
}

TEST_F(LevelEndTest, TheLevelClearVideoPaysTheServersAmountAndItsClaimLoadsTheNextLevel) {
  std::any opened;
  // Added before the video starts so the request cannot be missed. The field name filters out
  // other panels that pass through the same event.
  UIManager::Instance()->onPanelRequested.AddListener([&](const std::string& field, const std::any& data) {
    if (field == "redPacketRewardPanel") opened = data;
  });
  StartLevel();
  GameController::ShowCompleted();
  ASSERT_TRUE(StepUntil([] { return ApiManager::IsGameCompleted(); }, 20));
  StepFor(1.0);
  // Taken only after the level was accepted, so the difference below covers the video's payment
  // and nothing the level's end may have paid earlier.
  const int64_t before = LocalPlayer::GetChips();
  panel->btn->onClick.Invoke();
  EXPECT_TRUE(panel->videoShowing);
  ASSERT_TRUE(StepUntil([&] { return opened.has_value(); }, 30));
  // The pointer form of any_cast gives null on another type instead of throwing, so a wrong
  // payload fails the next assertion.
  const auto* packet = std::any_cast<RedPacket>(&opened);
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(packet->title, "通关红包");
  EXPECT_FALSE(packet->big);
  EXPECT_GT(packet->chips, 0);
  EXPECT_EQ(LocalPlayer::GetChips() - before, packet->chips) << "the packet shows what the server paid";
  EXPECT_FALSE(panel->loading);
  auto* reward = dynamic_cast<RedPacketReward*>(UIManager::Instance()->Top());
  ASSERT_NE(reward, nullptr);
  StepFor(0.5);
  EXPECT_EQ(reward->balance->text(), std::to_string(packet->chips));
  const engine::Ref<GameController> old(GameController::Instance());
  // No OK is pressed on the completion panel in this test; closing the packet alone has to start
  // the load.
  reward->OnClose();
  EXPECT_TRUE(NextSceneLoaded(old, 10)) << "closing the packet goes straight on to the next level";
}

}  // namespace
