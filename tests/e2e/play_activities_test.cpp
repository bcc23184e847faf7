// The headless run's exploring visit to the activities, end to end: with the development rules
// the blind box's three paths answer, and the flash sale (off there) is left alone; with a
// rules file that switches the flash sale on (short rounds, so the run sees one start) the
// bot also registers and grabs, and the balances still agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/lunaveo_command.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed with the fixture.
class PlayActivities : public ::testing::Test {
 protected:
  const ScratchFolder folder_ = FreshFolder();
};

TEST_F(PlayActivities, TheBlindBoxAnswersOnEveryPathAndTheFlashSaleStaysOffByDefault) {
  const auto [code, output] =
      RunLunaveo("play --headless --levels 10 --explore --seed 5" + kStartAtNoon + " --data " + (folder_ / "data").string());
  ASSERT_EQ(code, 0) << output;
  auto answered = Explored(output);
  for (const char* path : {"api/custom_mystery/info", "api/custom_mystery/claim", "api/custom_mystery/history"})
    EXPECT_GE(answered[path], 1) << path << "\n" << output;
  // Five openings a server day, and the whole run is one day.
  EXPECT_LE(answered["api/custom_mystery/claim"], 5) << output;
  for (const char* path : {"api/custom_seckill/info", "api/custom_seckill/register", "api/custom_seckill/claim"})
    EXPECT_EQ(answered.count(path), 0u) << path << "\n" << output;
  EXPECT_NE(output.find("server and client agree"), std::string::npos) << output;
}

TEST_F(PlayActivities, WithTheFlashSaleSwitchedOnTheBotRegistersAndGrabs) {
  const auto [printed, rulesText] = RunCommand(LUNAVEO_SERVER_BINARY, "--print-rules");
  ASSERT_EQ(printed, 0) << rulesText;
  auto rules = nlohmann::json::parse(rulesText.substr(rulesText.find('{')));
  rules["seckill"]["enabled"] = true;
  rules["seckill"]["round_seconds"] = 60;
  rules["seckill"]["grab_seconds"] = 60;
  rules["seckill"]["streaks"] = {0, 0, 0};
  const fs::path file = folder_ / "rules.json";
  std::ofstream(file) << rules.dump();

  const auto [code, output] = RunLunaveo("play --headless --levels 10 --explore --seed 5" + kStartAtNoon + " --rules " + file.string() +
                                         " --data " + (folder_ / "data").string());
  ASSERT_EQ(code, 0) << output;
  auto answered = Explored(output);
  for (const char* path : {"api/custom_seckill/info", "api/custom_seckill/register", "api/custom_seckill/claim",
                           "api/custom_mystery/info", "api/custom_mystery/claim", "api/custom_mystery/history"})
    EXPECT_GE(answered[path], 1) << path << "\n" << output;
  // Three registrations a day by these rules, one grab each.
  EXPECT_LE(answered["api/custom_seckill/register"], 3) << output;
  EXPECT_LE(answered["api/custom_seckill/claim"], answered["api/custom_seckill/register"]) << output;
  EXPECT_NE(output.find("server and client agree"), std::string::npos) << output;
}

}  // namespace
