// `lunaveo play --headless --levels 10 --explore` opens the invite ranking on its visits: the
// reward table, today's and yesterday's pages and the own rows each answer with code 0.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <sys/wait.h>

#include "tests/e2e/lunaveo_command.h"

namespace {

TEST(ExploreRank, TheRankingsThreePathsAnswerWithCodeZero) {
  std::random_device rd;
  const auto data = std::filesystem::temp_directory_path() / ("lunaveo-e2e-rank-" + std::to_string(rd()));
  const std::string command =
      std::string(LUNAVEO_BINARY) + " play --headless --levels 10 --explore --seed 7" + kStartAtNoon + " --data " + data.string() + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 4096> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
  const int status = pclose(pipe);
  std::filesystem::remove_all(data);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  const std::regex line(R"(explored: (\S+) answered (\d+) times? with code 0)");
  std::map<std::string, int> answered;
  for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it) {
    answered[(*it)[1]] = std::stoi((*it)[2]);
  }
  for (const char* path : {"api/custom_rank/configs", "api/custom_rank/info", "api/custom_rank/list"}) {
    EXPECT_GE(answered[path], 1) << path << "\n" << output;
  }
  // The reward table is fetched once and then held; today's and yesterday's pages come on every visit.
  EXPECT_EQ(answered["api/custom_rank/configs"], 1) << output;
  EXPECT_GE(answered["api/custom_rank/list"], 2) << output;
}

}  // namespace
