/*
 * Checks that PLog::debug gates Log but not LogError, and that a null C string is logged as the
 * word "null". The flag is static, so the test sets it back to false.
 */
#include "client/ui/plog.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace {

TEST(PLogTest, RoutineLinesNeedTheDebugSwitchErrorsDoNot) {
  engine::LogCapture log;
  PLog::debug = false;
  PLog::Log("routine one");
  PLog::LogError("broken one");
  EXPECT_FALSE(log.Contains("routine one"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "broken one"));
  PLog::debug = true;
  PLog::Log("routine two");
  PLog::Log(static_cast<const char*>(nullptr));
  PLog::debug = false;
  EXPECT_TRUE(log.Contains("routine two"));
  EXPECT_TRUE(log.Contains("null"));
}

}  // namespace
