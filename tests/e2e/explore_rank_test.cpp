// `lunaveo play --headless --levels 10 --explore` opens the invite ranking on its visits: the
// reward table, today's and yesterday's pages and the own rows each answer with code 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/lunaveo_command.h"

namespace {

TEST(ExploreRank, TheRankingsThreePathsAnswerWithCodeZero) {
  const auto data = FreshFolder();
  const CommandRun run = RunLunaveo("play --headless --levels 10 --explore --seed 7" + kStartAtNoon + " --data " + data.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  auto answered = Explored(run.output);
  for (const char* path : {"api/custom_rank/configs", "api/custom_rank/info", "api/custom_rank/list"}) {
    EXPECT_GE(answered[path], 1) << path << "\n" << run.output;
  }
  // The reward table is fetched once and then held; today's and yesterday's pages come on every visit.
  EXPECT_EQ(answered["api/custom_rank/configs"], 1) << run.output;
  EXPECT_GE(answered["api/custom_rank/list"], 2) << run.output;
}

}  // namespace
