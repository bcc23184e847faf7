// The cash goal's bar: how a fraction from the server reads and fills, what it refuses, and the
// panel in the game scene against the reference server.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "client/player/local_player.h"
#include "client/rewards/final_target.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

// Tests the text-to-fraction, label and fill conversions first as plain static calls, then the
// panel opened through the UI manager in a running scene. The scene test works out its expected
// label and width with those same conversions, so the literal numbers are pinned only by the first
// test.
TEST(FinalTargetFormat, FractionsReadFillAndClamp) {
  struct Case {
    const char* text;
    const char* shown;
    float width;
  };
  // The width is 526 times the fraction plus 54, so 0.5 gives 317 and 1 gives 580, but 0 gives 0
  // and not 54. 99.995 at two decimals could round up to 100.00, so that close to the goal four
  // decimals are expected.
  for (const Case& c : {Case{"0", "0.00%", 0.0f}, Case{"0.5", "50.00%", 0.5f * 526 + 54},
                        Case{"0.9999", "99.99%", 0.9999f * 526 + 54},
                        Case{"0.99995", "99.9950%", 0.99995f * 526 + 54}, Case{"1", "100%", 580.0f},
                        Case{"1.2", "100%", 580.0f}, Case{"-0.3", "0.00%", 0.0f}, Case{"1e-3", "0.10%", 0.001f * 526 + 54}}) {
    const std::optional<float> f = FinalTarget::ReadFraction(c.text);
    ASSERT_TRUE(f.has_value()) << c.text;
    EXPECT_EQ(FinalTarget::ProgressText(*f), c.shown) << c.text;
    EXPECT_NEAR(FinalTarget::FillSize(*f).x, c.width, 1e-3) << c.text;
    EXPECT_EQ(FinalTarget::FillSize(*f).y, 54.0f);
  }
}

TEST(FinalTargetFormat, TextThatIsNoFiniteNumberIsRefused) {
  // "1e999" overflows a double, "0.5x" is a number with a tail, and " 0.5" has a leading space
  // that the strtod family would skip.
  for (const char* text : {"nan", "NaN", "inf", "-inf", "infinity", "1e999", "", "abc", "0.5x", " 0.5"}) {
    EXPECT_FALSE(FinalTarget::ReadFraction(text).has_value()) << "\"" << text << "\"";
  }
}

class FinalTargetSceneTest : public ServerSceneTest {
 protected:
  static constexpr int64_t kGoal = 1000000;
  void AdjustRules(nlohmann::json& rules) override { rules["final_target"]["chips"] = kGoal; }
};

TEST_F(FinalTargetSceneTest, ThePanelDrawsTheServersFractionAndKeepsItOverAnUnreadableOne) {
  auto* panel = dynamic_cast<FinalTarget*>(ui->GetPanel("finalTarget"));
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->proText, nullptr);
  ui->ShowFinalTarget();
  EXPECT_EQ(ui->Top(), panel);
  ASSERT_TRUE(StepUntil([&] { return panel->data != nullptr; }, 20));
  // The goal is the divisor: 250000 chips would read as 0.25, and chips beyond the goal stay at 1.
  const double expected = std::clamp(static_cast<double>(LocalPlayer::GetChips()) / kGoal, 0.0, 1.0);
  ASSERT_NEAR(std::stod(*panel->data), expected, 1e-9);
  const std::string shown = FinalTarget::ProgressText(static_cast<float>(expected));
  EXPECT_EQ(panel->proText->text(), shown);
  EXPECT_NEAR(panel->pro->sizeDelta().x, FinalTarget::FillSize(static_cast<float>(expected)).x, 1e-3);

  // A later answer that is no number leaves the bar as it stood.
  *panel->data = "nan";
  // The pointer stays set, so this redraw meets a present but unreadable value, not a missing one.
  panel->Draw();
  EXPECT_EQ(panel->proText->text(), shown);

  // The rules sheet sits where the native ad leaves room, and back at 0 once closed.
  panel->OnRule();
  StepFor(0.5);
  EXPECT_TRUE(panel->rule->gameObject()->activeSelf());
  // The half second lets the sheet arrive before its position is compared exactly.
  EXPECT_EQ(panel->rule->GetAniRectTransform()->anchoredPosition().y,
            panel->native ? FinalTarget::kNativeLift : 0.0f);
  panel->CloseRule();
  StepFor(0.5);
  EXPECT_FALSE(panel->rule->gameObject()->activeSelf());
  EXPECT_EQ(panel->rule->GetAniRectTransform()->anchoredPosition().y, 0.0f);

  panel->Close();
  EXPECT_EQ(ui->Top(), nullptr) << "closing clears the stack";
}

}  // namespace
