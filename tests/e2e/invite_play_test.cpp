// Two bot players end to end: the second opens the first one's invitation address, logs in
// from the same network address and plays, and the server counts it as the first one's
// invitee; the invitation pages' six paths answer with code 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/lunaveo_command.h"

namespace {

TEST(PlayInvite, TheSecondPlayerArrivesThroughTheInvitationAndEveryInvitationPathAnswers) {
  const auto data = FreshFolder();
  // The development rules with tasks and a withdrawal tier one invitee can reach, so every
  // claim of the invitation pages comes due in one run.
  const CommandRun rules = RunCommand(LUNAVEO_SERVER_BINARY, "--print-rules");
  ASSERT_EQ(rules.exitCode, 0) << rules.output;
  auto json = nlohmann::json::parse(rules.output.substr(rules.output.find('{')));
  json["config"]["custom_invite"]["large_task"] = {{"target", 1}, {"reward", 2}};
  json["config"]["custom_invite"]["redeem"] = {{"1", 0.5}, {"2", 30.0}};
  std::ofstream(data / "rules.json") << json.dump();

  const CommandRun run = RunLunaveo("play --headless --levels 10 --explore --players 2 --seed 6" + kStartAtNoon + " --data " +
                                    (data / "run").string() + " --rules " + (data / "rules.json").string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("invitations: the invitee played 3 levels; the inviter has 1 invitee, 1 counted"),
            std::string::npos)
      << run.output;
  const auto answered = Explored(run.output);
  for (const char* path : {"api/custom_invite/info", "api/custom_invite/redeem", "api/custom_invite/small_task_claim",
                           "api/custom_invite/large_task_claim", "api/custom_invite/redeem_history",
                           "api/custom_invite/cash_history"}) {
    EXPECT_GE(answered.count(path) ? answered.at(path) : 0, 1) << path << "\n" << run.output;
  }
  // A task pays once. (A withdrawal's chance comes back when its payout fails, so the tier may
  // pay again on a busy machine.)
  EXPECT_EQ(answered.at("api/custom_invite/large_task_claim"), 1) << run.output;
  EXPECT_EQ(answered.at("api/custom_invite/small_task_claim"), 1) << run.output;
  EXPECT_NE(run.output.find("server and client agree"), std::string::npos) << run.output;
}

// The gifts one run of the development rules never offers: the lucky bag waits for an hour
// away, and twenty lottery tickets for twenty levels. With both shortened, the inviter's restart
// after the invitee's levels comes back to a lucky bag, and each level's tickets make a
// twenty-ticket draw.
TEST(PlayInvite, WithAShortAbsenceAndManyTicketsTheLuckyBagAndTheTwentyTicketDrawAnswer) {
  const auto data = FreshFolder();
  const CommandRun rules = RunCommand(LUNAVEO_SERVER_BINARY, "--print-rules");
  ASSERT_EQ(rules.exitCode, 0) << rules.output;
  auto json = nlohmann::json::parse(rules.output.substr(rules.output.find('{')));
  json["offline"]["after_seconds"] = 5;
  json["chips_box"]["keys_per_level"] = 20;
  std::ofstream(data / "rules.json") << json.dump();

  const CommandRun run = RunLunaveo("play --headless --levels 4 --explore --players 2 --seed 6" + kStartAtNoon + " --data " +
                                    (data / "run").string() + " --rules " + (data / "rules.json").string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto answered = Explored(run.output);
  for (const char* path : {"api/rp_offline/claim_no_ad", "api/chips_box/key20"}) {
    EXPECT_GE(answered.count(path) ? answered.at(path) : 0, 1) << path << "\n" << run.output;
  }
  // One absence, one bag.
  EXPECT_EQ(answered.count("api/rp_offline/claim_no_ad") ? answered.at("api/rp_offline/claim_no_ad") : 0, 1)
      << run.output;
  EXPECT_NE(run.output.find("server and client agree"), std::string::npos) << run.output;
}

TEST(PlayInvite, WithoutExploringTheSameSeedRepeatsBothPlayersExactly) {
  // The second client and the first one's restart go on from the run's clock, so the server
  // sees the same requests at the same times. Without --explore the bot still opens the
  // invitation pages once, for the address.
  const CommandRun first = RunLunaveo("play --headless --levels 2 --players 2 --seed 9" + kStartAtNoon);
  const CommandRun second = RunLunaveo("play --headless --levels 2 --players 2 --seed 9" + kStartAtNoon);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(first.output, second.output);
  EXPECT_NE(first.output.find("the inviter has 1 invitee, 1 counted"), std::string::npos) << first.output;
}

TEST(PlayInvite, OnePlayerHasNoInvitee) {
  const auto data = FreshFolder();
  const CommandRun run = RunLunaveo("play --headless --levels 1 --explore --seed 6 --data " + data.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("invitations:"), std::string::npos) << run.output;
  const auto answered = Explored(run.output);
  EXPECT_GE(answered.count("api/custom_invite/info") ? answered.at("api/custom_invite/info") : 0, 1) << run.output;
  EXPECT_EQ(answered.count("api/custom_invite/small_task_claim"), 0u) << run.output;
}

TEST(PlayInvite, RefusesMorePlayersThanTwo) {
  const CommandRun run = RunLunaveo("play --headless --players 3");
  EXPECT_NE(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("--players: 3 is not from 1 to 2"), std::string::npos) << run.output;
}

}  // namespace
