// The wheel, the daily sign-in, the ways to earn and the withdrawal history as the game scene builds them from their layouts: every
// reference the panels draw through is bound, the sign-in slots keep the week's order, and the
// buttons the player presses reach the panels.
#include <gtest/gtest.h>

#include <string>

#include "client/player/local_player.h"
#include "client/net/wire/answer_records.h"
#include "client/net/wire/json_interface.h"
#include "client/rewards/cash_pro.h"
#include "client/rewards/cash_record.h"
#include "client/rewards/sign_in_panel.h"
#include "client/rewards/wheel.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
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

TEST_F(PanelLayoutsTest, TheHistoryLayoutStacksItsRowsAndClosesFromItsButton) {
  ui->ShowCashHistory();
  StepFor(0.5);
  auto* record = dynamic_cast<CashRecord*>(ui->Top());
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->content && record->item);
  // The fresh list the show asked for lands first, so it cannot replace the rows drawn below.
  ASSERT_TRUE(StepUntil([&] { return record->histories != nullptr; }, 10));
  record->OnHistory(JsonInterface::ToObject<CashHistoryBean>(
      R"({"cash_history":[{"timestamp":1766570000,"money":0.3,"status":3},{"timestamp":1766480000,"money":5,"status":1}]})"));
  StepFor(0.1);
  ASSERT_EQ(record->pool.size(), 2u);
  const auto first = record->pool[0]->GetComponent<engine::RectTransform>()->GetWorldCorners();
  const auto second = record->pool[1]->GetComponent<engine::RectTransform>()->GetWorldCorners();
  EXPECT_LE(second[1].y, first[0].y + 0.5f) << "the second row starts below the first";
  auto* status = record->pool[1]->transform()->Find("Status")->gameObject()->GetComponent<engine::Text>();
  EXPECT_EQ(status->text(), "提现中");
  record->transform()->Find("Content/Close")->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), nullptr);
}

}  // namespace
