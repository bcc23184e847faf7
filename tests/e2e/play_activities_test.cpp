// The headless run's exploring visit to the activities, end to end: with the development rules
// the blind box's three paths answer, and the flash sale (off there) is left alone; with a
// rules file that switches the flash sale on (short rounds, so the run sees one start) the
// bot also registers and grabs, and the balances still agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/lunaveo_command.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own under the system's temporary folder, removed with the fixture.
class PlayActivities : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("lunaveo-activities-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs a program with its output into a file of the folder; the exit code and the output.
  std::pair<int, std::string> Run(const std::string& command) {
    const fs::path out = folder_ / "output.txt";
    const int status = std::system((command + " > " + out.string() + " 2>&1").c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
  }

  // Server path -> answers with code 0, from the run's "explored:" lines.
  static std::map<std::string, int> Explored(const std::string& output) {
    const std::regex line(R"(explored: (\S+) answered (\d+) times? with code 0)");
    std::map<std::string, int> answered;
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
      answered[(*it)[1]] = std::stoi((*it)[2]);
    return answered;
  }

  fs::path folder_;
};

TEST_F(PlayActivities, TheBlindBoxAnswersOnEveryPathAndTheFlashSaleStaysOffByDefault) {
  const auto [code, output] =
      Run(std::string(LUNAVEO_BINARY) + " play --headless --levels 10 --explore --seed 5" + kStartAtNoon + " --data " + (folder_ / "data").string());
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
  const auto [printed, rulesText] = Run(std::string(LUNAVEO_SERVER_BINARY) + " --print-rules");
  ASSERT_EQ(printed, 0) << rulesText;
  auto rules = nlohmann::json::parse(rulesText.substr(rulesText.find('{')));
  rules["seckill"]["enabled"] = true;
  rules["seckill"]["round_seconds"] = 60;
  rules["seckill"]["grab_seconds"] = 60;
  rules["seckill"]["streaks"] = {0, 0, 0};
  const fs::path file = folder_ / "rules.json";
  std::ofstream(file) << rules.dump();

  const auto [code, output] = Run(std::string(LUNAVEO_BINARY) + " play --headless --levels 10 --explore --seed 5" + kStartAtNoon + " --rules " +
                                  file.string() + " --data " + (folder_ / "data").string());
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
