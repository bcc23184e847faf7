/*
 * Exercises the toast shown by Toast::Message on the stepped clock of the UI fixture. Each message
 * replaces the text at once and adds to mToastCount, and each expiring timer takes one off, so the
 * toast closes when the count is back at zero. The timers run on unscaled time.
 */
#include "client/ui/toast.h"

#include "client_ui_fixture.h"
#include "engine/core/resources.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

#include <cstdlib>

namespace {

class ToastTest : public clientuitest::ClientUIFixture {};

TEST_F(ToastTest, ThreeToastsShowTheLastTextAndVanishTogether) {
  Toast::Message("第一条");
  StepFor(0.5);
  Toast::Message("第二条");
  StepFor(0.5);
  Toast::Message("今天加体力机会已用完，明天再来吧。");
  Toast* toast = Toast::Instance();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->text->text(), "今天加体力机会已用完，明天再来吧。");
  EXPECT_EQ(toast->mToastCount, 3);

  StepFor(1.6);  // 2.6 s after the first: its timer ran out, the toast stays
  EXPECT_TRUE(toast->isShowing());
  // The messages are now 2.6, 2.1 and 1.6 s old. The first two timers have run out, so only the
  // third still holds the toast open.
  EXPECT_EQ(toast->mToastCount, 1);
  StepFor(0.3);  // 1.9 s after the third
  EXPECT_FALSE(toast->isShowing());
  EXPECT_EQ(toast->mToastCount, 0);
}

TEST_F(ToastTest, BackgroundFitsTheTextPlusPadding) {
  Toast::Message("积分不足，继续玩游戏赚取积分!");
  Toast* toast = Toast::Instance();
  ASSERT_NE(toast, nullptr);
  const auto textSize = toast->text->GetComponent<engine::RectTransform>()->rect().size();
  const auto bgSize = toast->bg->GetComponent<engine::RectTransform>()->rect().size();
  EXPECT_GT(textSize.x, 300);
  // 80 is the total added to each axis, not the margin on each side.
  EXPECT_NEAR(bgSize.x, textSize.x + 80, 0.01f);
  EXPECT_NEAR(bgSize.y, textSize.y + 80, 0.01f);
}

TEST_F(ToastTest, RunsWhileTheGameIsPaused) {
  engine::Time::SetTimeScale(0);
  Toast::Message("x");
  StepFor(1.9);
  EXPECT_FALSE(Toast::Instance()->isShowing());
}

TEST_F(ToastTest, MissingResourceDoesNothing) {
  // No "Toast" layout registered and none to be found on disk either.
  const char* old = std::getenv("LUNAVEO_SOURCE_DIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("LUNAVEO_SOURCE_DIR", "/nonexistent", 1);
  engine::Resources::Unregister("Toast");
  Toast::Message("nobody sees this");
  if (old) setenv("LUNAVEO_SOURCE_DIR", saved.c_str(), 1);
  else unsetenv("LUNAVEO_SOURCE_DIR");
  EXPECT_EQ(Toast::Instance(), nullptr);
  StepFor(2);
}

}  // namespace
