// The first-time hints as the game scene builds them from their layout: the swipe hint's hand
// sweeps on unscaled time and a new showing replaces the old sweep; the cash hint raises the
// money display, pulses its hand, pauses the game and leads to the withdrawal panel.
#include <gtest/gtest.h>

#include "client/game/game_controller.h"
#include "client/game/topbar.h"
#include "client/rewards/guide_panel.h"
#include "client/rewards/wx_cash_panel.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/http/http_client.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

class GuidePanelTest : public ServerSceneTest {
 protected:
  void SetUp() override {
    ServerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    SettleStartUp();
    if (HasFatalFailure()) return;
    panel = dynamic_cast<GuidePanel*>(ui->GetPanel("guidePanel"));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->guide && panel->handle && panel->hand && panel->guide1 && panel->guide2 && panel->hand1 &&
                panel->cashButton);
  }
  float HandX() const { return panel->hand->anchoredPosition().x; }
  GuidePanel* panel = nullptr;
};

TEST_F(GuidePanelTest, TheSwipeHandSweepsAndRestsInAThreeSecondLoopThatANewShowingReplaces) {
  ui->ShowGuide(glm::vec3(0, 1, 3));
  ASSERT_EQ(ui->Top(), panel);
  EXPECT_TRUE(panel->guide1->activeSelf());
  EXPECT_FALSE(panel->guide2->activeSelf());
  // The sweep runs on unscaled time, so it plays under any pause.
  engine::Time::SetTimeScale(0);
  struct Sample {
    double at;  // seconds since the showing
    float x;
  };
  double now = 0;
  for (const Sample& s : {Sample{1.0, -160 + 430 * 0.5f}, Sample{2.5, 270}, Sample{3.5, -160 + 430 * 0.25f}}) {
    StepFor(s.at - now);
    now = s.at;
    EXPECT_NEAR(HandX(), s.x, 8.0f) << "at " << s.at << " s";
  }
  // Shown again (another flyer): one sweep, started afresh from the left.
  ui->ShowGuide(glm::vec3(0.2f, 1, 3));
  EXPECT_EQ(HandX(), GuidePanel::kHandFrom);
  StepFor(1.0);
  EXPECT_NEAR(HandX(), -160 + 430 * 0.5f, 8.0f);
  ui->HideGuide();
  EXPECT_EQ(ui->Top(), nullptr);
  EXPECT_FALSE(engine::Tweens::IsTweening(panel->hand.Get())) << "hiding ends the sweep";
}

TEST_F(GuidePanelTest, TheCashHintRaisesTheMoneyPulsesItsHandAndLeadsToTheWithdrawal) {
  Topbar* hud = GameController::GetTopbar();
  ASSERT_TRUE(hud && hud->moneyCanvas);
  ui->ShowGuide();
  ASSERT_EQ(ui->Top(), panel);
  EXPECT_FALSE(panel->guide1->activeSelf());
  EXPECT_TRUE(panel->guide2->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 0.0f) << "the cash hint pauses the game like any panel";
  auto* raised = hud->moneyCanvas->GetComponent<engine::Canvas>();
  ASSERT_NE(raised, nullptr);
  EXPECT_EQ(raised->sortingOrder(), GuidePanel::kMoneyOrder);
  // Its button stands on the money display.
  auto centre = [](engine::Component* c) {
    const auto corners = c->GetComponent<engine::RectTransform>()->GetWorldCorners();
    return (corners[0] + corners[2]) * 0.5f;
  };
  const glm::vec3 money = centre(hud->moneyCanvas->transform());
  const glm::vec3 button = centre(panel->cashButton.Get());
  EXPECT_NEAR(button.x, money.x, 0.5f);
  EXPECT_NEAR(button.y, money.y, 0.5f);
  StepFor(0.5);
  EXPECT_NEAR(panel->hand1->localScale().x, 0.8f, 0.03f);
  StepFor(0.6);
  EXPECT_NEAR(panel->hand1->localScale().x, 1.0f, 0.03f);
  StepFor(0.25);
  EXPECT_LT(panel->hand1->localScale().x, 0.95f) << "and again";

  panel->cashButton->onClick.Invoke();
  StepFor(0.5);
  EXPECT_NE(dynamic_cast<WXCashPanel*>(ui->Top()), nullptr);
  EXPECT_EQ(ui->IndexOf(panel), -1);
  EXPECT_EQ(hud->moneyCanvas->GetComponent<engine::Canvas>(), nullptr) << "the money display is lowered again";
  EXPECT_FALSE(engine::Tweens::IsTweening(panel->hand1.Get()));
  EXPECT_EQ(panel->hand1->localScale().x, 1.0f);
}

}  // namespace
