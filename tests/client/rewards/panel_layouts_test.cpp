// The wheel, the daily sign-in and the ways to earn as the game scene builds them from their layouts: every
// reference the panels draw through is bound, the sign-in slots keep the week's order, and the
// buttons the player presses reach the panels.
#include <gtest/gtest.h>

#include <string>

#include "client/player/local_player.h"
#include "client/rewards/cash_pro.h"
#include "client/rewards/sign_in_panel.h"
#include "client/rewards/wheel.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

using PanelLayoutsTest = ServerSceneTest;

TEST_F(PanelLayoutsTest, TheWheelLayoutSpinsItsDiscAndClosesFromItsButton) {
  ui->ShowWheel();
  StepFor(0.5);
  auto* wheel = dynamic_cast<Wheel*>(ui->Top());
  ASSERT_NE(wheel, nullptr);
  ASSERT_TRUE(wheel->wheel && wheel->surplus && wheel->spinButton && wheel->closeButton && wheel->signButton);
  EXPECT_EQ(wheel->wheel->gameObject()->name(), "Disc");
  EXPECT_EQ(wheel->surplus->text(), "剩余" + std::to_string(LocalPlayer::GetSpinLife()) + "次");
  // The go button sits over the disc but must not turn with it.
  EXPECT_FALSE(wheel->spinButton->transform()->IsChildOf(wheel->wheel.Get()));
  EXPECT_EQ(wheel->angles.at(Wheel::kEmptyOrder), 90.0f) << "the layout's panel wakes and takes its angles";
  wheel->closeButton->onClick.Invoke();
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), nullptr);
}

TEST_F(PanelLayoutsTest, TheSignInLayoutShowsTheWeekInOrderWithItsClaimButton) {
  ui->ShowSign();
  StepFor(0.5);
  auto* sign = dynamic_cast<SignInPanel*>(ui->Top());
  ASSERT_NE(sign, nullptr);
  ASSERT_TRUE(sign->claim && sign->closeButton && sign->desc);
  ASSERT_EQ(sign->days.size(), 7u);
  for (size_t i = 0; i < sign->days.size(); ++i) {
    ASSERT_TRUE(sign->days[i]) << i;
    EXPECT_EQ(sign->days[i]->name(), "Day" + std::to_string(i + 1));
    auto* label = sign->days[i]->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "第" + std::to_string(i + 1) + "天");
  }
  auto* words = sign->claim->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>();
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->text(), LocalPlayer::IsSignToday() ? SignInPanel::kDone : SignInPanel::kClaim);
  sign->closeButton->onClick.Invoke();
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), nullptr);
}

TEST_F(PanelLayoutsTest, TheWaysToEarnLayoutWiresEachButton) {
  int scoreClicks = 0;
  CashPro::onScoreClicked = [&scoreClicks] { ++scoreClicks; };
  for (const char* name : {"Close", "Score"}) {
    ui->ShowCashPro();
    StepFor(0.5);
    auto* pro = dynamic_cast<CashPro*>(ui->Top());
    ASSERT_NE(pro, nullptr) << name;
    engine::Transform* button = pro->transform()->Find(name);
    ASSERT_NE(button, nullptr) << name;
    button->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
    StepFor(0.5);
    EXPECT_EQ(ui->Top(), nullptr) << name;
  }
  EXPECT_EQ(scoreClicks, 1) << "the score button leads to the HUD's score entry once";
  CashPro::onScoreClicked = nullptr;
}

}  // namespace
