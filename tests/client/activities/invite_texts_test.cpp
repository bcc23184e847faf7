// The task page's large-task figures and the due check, and the history's time texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "client/activities/invite_controller.h"
#include "client/activities/invite_panel.h"

namespace {

using Com::Invite::InviteController;
using Com::Invite::InvitePanel;

struct LargeCase {
  int32_t successes;
  float target;
  int32_t shown, left;
  float bar;
  const char* process;
};

TEST(InviteLargeTask, ProgressBarAndInviteesLeftForATableOfCounts) {
  const LargeCase cases[] = {
      {7, 5, 5, 0, 420, "5/5"},     // more than the target: full, claimable
      {2, 5, 2, 3, 168, "2/5"},
      {0, 10, 0, 10, 0, "0/10"},
      {2, 2.5f, 2, 1, 420, "2/2"},  // the target rounds up for what is left
      {3, 0, 0, 0, 0, "0/0"},       // no target: an empty bar rather than a division by 0
  };
  for (const auto& c : cases) {
    const auto view = InvitePanel::LargeTask(c.successes, c.target);
    EXPECT_EQ(view.successes, c.shown) << c.process;
    EXPECT_EQ(view.left, c.left) << c.process;
    EXPECT_FALSE(std::isnan(view.barWidth));
    EXPECT_FLOAT_EQ(view.barWidth, c.bar) << c.process;
    EXPECT_EQ(view.process, c.process);
    EXPECT_EQ(view.desc, "再邀请<color=#FF0000>" + std::to_string(c.left) + "</color>名赚友即可获得现金奖励");
  }
}

TEST(InviteSmallTask, ATargetOfTwoAndAHalfNeedsThreeInvitees) {
  EXPECT_FALSE(InvitePanel::Reaches(2, 2.5f));
  EXPECT_TRUE(InvitePanel::Reaches(3, 2.5f));
  EXPECT_TRUE(InvitePanel::Reaches(1, 1));
  EXPECT_FALSE(InvitePanel::Reaches(0, 1));
}

TEST(InviteTimes, UtcTextsShowInTheDeviceZoneAndBadOnesShowNothing) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
  const std::pair<const char*, const char*> cases[] = {
      {"2026-01-01 00:00:00", "2026-01-01 08:00:00"},
      {"2026-12-31T20:30:15Z", "2027-01-01 04:30:15"},
      {"", ""},
      {"yesterday", ""},
      {"2026-13-01 00:00:00", ""},
      {"2026-01-01 00:00:00 junk", ""},
  };
  for (const auto& [utc, local] : cases) EXPECT_EQ(InviteController::ConvertUtcTime2LocalTime(utc), local) << utc;
  if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

TEST(InviteTicker, NamesAreAFirstCharacterAndXxx) {
  EXPECT_EQ(InviteController::names().size(), 107u);
  for (int i = 0; i < 20; ++i) {
    const std::string name = InviteController::GetOneUserName();
    ASSERT_EQ(name.size(), 3u + 3u);  // one CJK character in UTF-8, then "xxx"
    EXPECT_EQ(name.substr(3), "xxx");
  }
}

}  // namespace
