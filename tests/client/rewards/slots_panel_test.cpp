// The slot machine in the game scene, reached through the developer overlay: a win pays the
// level and lets the camera travel again; a loss offers one video spin, the prize list in
// between, and closes after the second; the back key never strands a stopped camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/app/developer_overlay.h"
#include "client/game/camera_controller.h"
#include "client/game/game_controller.h"
#include "client/rewards/mine_slots_controller.h"
#include "client/rewards/slots_list_panel.h"
#include "client/rewards/slots_panel.h"
#include "client/rewards/slots_reward_panel.h"
#include "client/startup/ranger_app_log_sdk.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

// Works on the panel that the scene itself provides, and records panel requests by field name so
// tests can tell a refused request from a slow one.
class SlotsPanelTest : public ServerSceneTest {
 protected:
  void SetUp() override {
    ServerSceneTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so without this check the lines
    // below would run on a half-built scene.
    if (HasFatalFailure()) return;
    panel = dynamic_cast<SlotsPanel*>(ui->GetPanel("slotsPanel"));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->slotsController && panel->tryAgain && panel->noThanks && panel->ruleButton);
    // These are checked once here because the tests use the panel's parts without further null
    // checks.
    ASSERT_TRUE(panel->magicSlots && panel->confettiSlots && !panel->confettiPos.empty());
    ASSERT_EQ(panel->slotsController->slots.size(), 3u);
    ASSERT_TRUE(panel->slotsController->item);
    ui->onPanelRequested.AddListener([this](const std::string& field, const std::any&) { requested.push_back(field); });
    DeveloperOverlay::Install();
  }

  // Opens the machine from the overlay during a level; it spins as soon as it has popped in.
  void RunFromTheOverlay() {
    // The command opens the machine only during a level, so the level has to be started first.
    GameController::StartGame();
    ASSERT_TRUE(DeveloperOverlay::Run("runSlots"));
    ASSERT_TRUE(StepUntil([&] { return ui->Top() == panel; }, 1));
    // The camera stands still while the machine is open. The tests that close it check that the
    // camera moves again.
    EXPECT_FALSE(Camera().IsMoving());
  }
  // A table without prizes: every spin loses.
  void Losing() { panel->slotsController->rewardTable = std::make_shared<SlotsRewardConfig>(); }
  bool WaitForTheButtons() {
    // The retry button appears after a lost first spin, which makes it the sign that the reels
    // have stopped and the offer is up.
    return StepUntil([&] { return panel->tryAgain->gameObject()->activeSelf(); }, 10);
  }
  // Counts requests, not openings, so asking again for a panel that is already open adds one.
  size_t Requests(const std::string& field) const { return std::count(requested.begin(), requested.end(), field); }
  CameraController& Camera() { return *GameController::GetCameraController(); }
  // Looks for the name alone, so it shows that an event was logged but not when or how often.
  static bool Logged(const std::string& event) {
    for (const auto& [when, name] : RangerAppLogSdk::ReadLog()) {
      if (name == event) return true;
    }
    return false;
  }

  SlotsPanel* panel = nullptr;
  std::vector<std::string> requested;
};

TEST_F(SlotsPanelTest, TheOverlayRunsTheMachineOnlyWhileALevelRuns) {
  ASSERT_FALSE(GameController::IsGameStarted());
  // True means the command exists, not that it did anything: without a level no panel is
  // requested, while an unknown name returns false.
  EXPECT_TRUE(DeveloperOverlay::Run("runSlots"));
  // Gives a delayed request time to arrive before the count is checked to be zero.
  StepFor(0.5);
  EXPECT_EQ(Requests("slotsPanel"), 0u);
  EXPECT_FALSE(DeveloperOverlay::Run("noSuchCommand"));
  RunFromTheOverlay();
  EXPECT_EQ(Requests("slotsPanel"), 1u);
}

TEST_F(SlotsPanelTest, AWinShowsAndPaysThePrizeThenTheCameraTravelsAgain) {
  // Read before the spin, so the payout is checked as a difference whatever the scene starts with.
  const float before = GameController::Instance()->money.rewardAmount;
  RunFromTheOverlay();
  // The catalogue's first scripted prize: 0.3 of money.
  ASSERT_TRUE(StepUntil([&] { return ui->Top() && dynamic_cast<SlotsRewardPanel*>(ui->Top()); }, 10));
  EXPECT_TRUE(panel->reward);
  EXPECT_EQ(panel->count, 1);
  EXPECT_FALSE(panel->tryAgain->gameObject()->activeSelf());
  // The money is already credited when the win panel comes up, before that panel has closed.
  EXPECT_FLOAT_EQ(GameController::Instance()->money.rewardAmount, before + 0.3f);
  EXPECT_TRUE(Logged("Slots_turn"));
  EXPECT_TRUE(Logged("Slots_win"));
  // Called on the machine's panel directly, since the win panel now covers it. The zero requests
  // are checked after the wait below, so a late one would be caught too.
  panel->OnRule();
  auto* win = dynamic_cast<SlotsRewardPanel*>(ui->Top());
  // The prize text comes up about half a second after the win panel opens, so a shorter wait would
  // still find it hidden.
  StepFor(0.6);
  ASSERT_TRUE(win->dollarReward);
  EXPECT_TRUE(win->dollarReward->gameObject()->activeSelf());
  EXPECT_EQ(win->dollarReward->text(), "+$0.3");
  EXPECT_FALSE(win->chipsReward->gameObject()->activeSelf());
  EXPECT_EQ(Requests("slotsListPanel"), 0u) << "no prize list right after a win";
  // An empty stack means that both the win panel and the machine beneath it have closed.
  ASSERT_TRUE(StepUntil([&] { return ui->Top() == nullptr; }, 3));
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_TRUE(Camera().IsMoving());
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(SlotsPanelTest, ALossOffersOneVideoSpinAndThePrizeListInBetween) {
  // Must come before the machine opens, because the first spin starts by itself once the panel has
  // popped in.
  Losing();
  RunFromTheOverlay();
  ASSERT_TRUE(StepUntil([&] { return panel->slotsController->IsRuning(); }, 1));
  panel->OnRule();
  EXPECT_EQ(Requests("slotsListPanel"), 0u) << "no prize list while the reels turn";
  ASSERT_TRUE(WaitForTheButtons());
  EXPECT_FALSE(panel->reward);
  EXPECT_EQ(panel->count, 1);

  panel->ruleButton->onClick.Invoke();
  ASSERT_TRUE(StepUntil([&] { return dynamic_cast<SlotsListPanel*>(ui->Top()) != nullptr; }, 1));
  auto* list = dynamic_cast<SlotsListPanel*>(ui->Top());
  StepFor(0.4);
  // The machine stays on the stack but is inactive, so closing the list brings it back instead of
  // opening it anew.
  EXPECT_FALSE(panel->gameObject()->activeSelf()) << "covered by the list";
  list->closeButton->onClick.Invoke();
  StepFor(0.4);
  EXPECT_EQ(ui->Top(), panel);
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  EXPECT_TRUE(panel->tryAgain->gameObject()->activeSelf()) << "the offer is still there";
  // Coming back from the list must not count as a new opening, which would spin again and use up
  // the offer.
  EXPECT_EQ(panel->count, 1);

  panel->tryAgain->onClick.Invoke();
  EXPECT_TRUE(Logged("Slots_turn_more_AD_watch"));
  // The count goes up when a spin starts, so 2 means the second spin is under way, not over.
  ASSERT_TRUE(StepUntil([&] { return panel->count == 2; }, 10)) << "the video closes and the second spin starts";
  EXPECT_FALSE(panel->tryAgain->gameObject()->activeSelf());
  EXPECT_TRUE(panel->slotsController->IsRuning());
  // The second loss is the last: no offer, the machine closes and the level goes on.
  ASSERT_TRUE(StepUntil([&] { return ui->Top() == nullptr; }, 6));
  EXPECT_FALSE(panel->tryAgain->gameObject()->activeSelf());
  EXPECT_TRUE(Camera().IsMoving());
}

TEST_F(SlotsPanelTest, TheBackKeyLeavesTheMachineOpenAndNoThanksClosesIt) {
  Losing();
  RunFromTheOverlay();
  ASSERT_TRUE(WaitForTheButtons());
  // Asked for again while it waits: the offer stays.
  ASSERT_TRUE(DeveloperOverlay::Run("runSlots"));
  StepFor(1.0);
  // The second request did go out, so the unchanged offer and count below show that the open panel
  // ignored it.
  EXPECT_EQ(Requests("slotsPanel"), 2u);
  EXPECT_TRUE(panel->tryAgain->gameObject()->activeSelf());
  EXPECT_EQ(panel->count, 1);
  UIManager::Back(true);
  StepFor(0.5);
  // The back key must leave the machine on top. Closing it that way could leave the level with a
  // camera that stays stopped.
  EXPECT_EQ(ui->Top(), panel);
  EXPECT_FALSE(Camera().IsMoving());
  // This is the way out that ends the visit after one spin, and it sets the camera moving like the
  // other closings do.
  panel->noThanks->onClick.Invoke();
  StepFor(0.3);
  EXPECT_EQ(ui->Top(), nullptr);
  EXPECT_TRUE(Camera().IsMoving());
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

}  // namespace
