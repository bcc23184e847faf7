// lunaveo: the game client's command line.
//
//   lunaveo play --headless --levels N [--seed N [--start-at UNIX_SECONDS]] [--server URL] [--report-server URL] [--guest]
//   lunaveo play [--size WxH] [--bot] [--screenshot FILE --screenshot-frame N]... [--frames N]
//                [--debug-command NAME@FRAME]...
//
// Without --server (or LUNAVEO_GAME_SERVER) the reference servers run in-process on a
// loopback port, so one command plays real levels over real HTTP. Addresses of servers
// elsewhere are checked before the run, so a wrong one is named with the reason at once.
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <CLI/CLI.hpp>

#include "client/app/play_session.h"
#include "client/net/server_check.h"
#include "client/util/format_utils.h"
#include "tools/lunaveo/embedded_play_server.h"
#include "tools/lunaveo/window_main.h"

namespace {

std::string Yuan(int64_t chips) { return FormatUtils::FormatF2(static_cast<double>(chips) / 10000.0) + "元"; }

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? std::string(value) : fallback;
}

// A whole number from `min` to `max`, with a message that says which of the two it is not.
CLI::Validator WholeNumber(long long min, long long max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        std::size_t used = 0;
        long long value = 0;
        try {
          value = std::stoll(text, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        if (used == 0 || used != text.size()) return "\"" + text + "\" is not a whole number";
        if (value < min && max == std::numeric_limits<long long>::max()) {
          return std::to_string(value) + " is below " + std::to_string(min);
        }
        if (value < min || value > max) {
          return std::to_string(value) + " is not from " + std::to_string(min) + " to " + std::to_string(max);
        }
        return {};
      },
      std::to_string(min) + ".." + std::to_string(max));
}

// A server address given in the environment, as the settings read it: a missing final "/" is
// added (the flags are strict instead, so a typed address is used exactly as typed).
std::string EnvAddress(const char* name) {
  std::string value = EnvOr(name, "");
  if (!value.empty() && value.back() != '/') value += '/';
  return value;
}

// Checks one address of a server elsewhere; false (with the message printed) when it is wrong.
bool CheckAddress(ServerCheck::Kind kind, const std::string& address, const std::string& source) {
  const std::string why = ServerCheck::Check(kind, address);
  if (why.empty()) return true;
  std::fprintf(stderr, "lunaveo: %s server %s (%s): %s\n", kind == ServerCheck::Kind::Game ? "game" : "report",
               address.c_str(), source.c_str(), why.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lunaveo: the slicing game client"};
  app.require_subcommand(1);
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "lunaveo: " + std::string(e.what()) + "\nRun \"lunaveo play --help\" for the options.\n";
  });

  PlayOptions options;
  bool headless = false;
  uint64_t seed = 0;
  CLI::App* play = app.add_subcommand("play", "play levels with the bot");
  play->footer(
      "--seed makes a run repeatable against the embedded server: the game's, the bot's and the\n"
      "server's draws follow the seed and the game clock waits for every answer, so two runs print\n"
      "the same lines. Against a server elsewhere (--server) the server's own draws and state\n"
      "are outside the run, so only the client's side repeats.");
  play->add_flag("--headless", headless, "run without a window, the bot playing as fast as the machine allows");
  WindowPlayOptions window;
  std::string size = "540x1170";
  play->add_option("--size", size, "window size WxH (default 540x1170, a phone's 9:19.5)");
  play->add_flag("--bot", window.bot, "let the bot play in the window (a demo)");
  play->add_option("--screenshot", window.screenshots, "write a PNG of a chosen frame (repeatable)");
  play->add_option("--screenshot-frame", window.screenshotFrames, "the frame of each --screenshot, from 1")
      ->check(CLI::PositiveNumber);
  play->add_option("--open-panel", window.openPanel,
                   "open the panel of this field (\"piggy\", \"wxCashPanel\", ...) once the level is up");
  play->add_option("--debug-command", window.debugCommands,
                   "run a developer-overlay command after a frame, NAME@FRAME (repeatable; e.g. runSlots@300)");
  play->add_option("--frames", window.frames, "frames to run before closing the window")->check(CLI::NonNegativeNumber);
  play->add_option("--levels", options.levels, "levels to play (default 3)")->check(WholeNumber(1, 100000));
  auto* seedOption = play->add_option("--seed", seed, "repeat a run exactly (see below)")
                         ->check(WholeNumber(0, std::numeric_limits<long long>::max()));
  play->add_option("--server", options.gameServer,
                   "game server base address ending in \"/\" (default: LUNAVEO_GAME_SERVER, else in-process)");
  play->add_option("--report-server", options.reportServer,
                   "report server base address ending in \"/\" (default: LUNAVEO_REPORT_SERVER, else the game "
                   "server's address + report/)");
  play->add_flag("--guest", options.guest, "log in as a guest instead of through WeChat");
  play->add_flag("--explore", options.explore,
                 "before each level also visit the rewards: sign-in, wheel, streak, collections, cash-out,\n"
                 "piggy bank, lottery, returning packet and new-user gifts");
  play->add_option("--players", options.players,
                   "2: a second player opens the first one's invitation address, then logs in and plays")
      ->check(WholeNumber(1, 2));
  play->add_option("--rules", options.rulesFile, "rules file of the embedded server (default: the development rules)")
      ->check(CLI::ExistingFile);
  play->add_option("--data", options.dataDir, "data folder (default: LUNAVEO_DATA or a temporary one)");
  play->add_option("--lives", options.lives, "lives of a full bar on the embedded server (default: its rules)")
      ->check(WholeNumber(1, 100));
  play->add_option("--ads", options.adScript, "the simulated ad networks as JSON (see engine/platform/ad_script.h)");
  int64_t startAt = 0;
  auto* startOption = play->add_option("--start-at", startAt,
                                       "Unix seconds the clock of a seeded run starts at (default: now)")
                          ->check(WholeNumber(0, 253402300799))  // to the end of year 9999
                          ->needs(seedOption);
  play->add_option("--max-level-seconds", options.maxLevelSeconds, "virtual seconds before a level counts as stuck")
      ->check(CLI::PositiveNumber);

  CLI11_PARSE(app, argc, argv);

  if (seedOption->count() > 0) options.seed = seed;
  if (startOption->count() > 0) options.startAt = startAt;
  std::string gameSource = "--server", reportSource = "--report-server";
  if (options.gameServer.empty()) {
    options.gameServer = EnvAddress("LUNAVEO_GAME_SERVER");
    gameSource = "LUNAVEO_GAME_SERVER";
  }
  if (options.reportServer.empty()) {
    options.reportServer = EnvAddress("LUNAVEO_REPORT_SERVER");
    reportSource = "LUNAVEO_REPORT_SERVER";
  }
  if (options.gameServer.empty()) {
    options.startServer = EmbeddedPlayServer();
  } else {
    // Both are checked, so one run names every wrong address; a report address derived from a
    // malformed game address would only repeat its fault.
    const bool gameOk = CheckAddress(ServerCheck::Kind::Game, options.gameServer, gameSource);
    if (options.reportServer.empty()) {
      if (!gameOk) return 2;
      options.reportServer = options.gameServer + "report/";
      reportSource = "derived from " + gameSource;
    }
    const bool reportOk = CheckAddress(ServerCheck::Kind::Report, options.reportServer, reportSource);
    if (!gameOk || !reportOk) return 2;
  }
  if (!headless) {
    if (!ParseWindowSize(size, window.width, window.height)) {
      std::fprintf(stderr, "lunaveo: --size wants WxH, for example 540x1170\n");
      return 2;
    }
    window.play = options;
    return RunWindow(window);
  }

  const PlayResult result = PlaySession::Run(options, [](const LevelResult& level) {
    std::printf("level %d  cuts %d  balance %s  score %lld  (%.1f s of play)\n", level.level, level.cuts,
                Yuan(level.balance).c_str(), static_cast<long long>(level.score), level.gameSeconds);
    std::fflush(stdout);
  });

  // Wall time differs from run to run, so a seeded run, which repeats exactly, leaves it out.
  if (options.seed) {
    std::printf("played %zu of %d levels, %lld frames\n", result.levels.size(), options.levels,
                static_cast<long long>(result.frames));
  } else {
    std::printf("played %zu of %d levels in %.2f s wall time, %lld frames\n", result.levels.size(), options.levels,
                result.wallSeconds, static_cast<long long>(result.frames));
  }
  std::printf("client mirror: balance %s, level %d\n", Yuan(result.mirrorBalance).c_str(), result.mirrorLevel);
  std::printf("client payments: cuts %lld, videos %lld, balance %lld\n", static_cast<long long>(result.paidCuts),
              static_cast<long long>(result.paidVideos), static_cast<long long>(result.mirrorBalance));
  if (result.serverBalance >= 0) {
    std::printf("game server:   balance %s, level %d\n", Yuan(result.serverBalance).c_str(), result.serverLevel);
  }
  std::printf("ads: %d life videos, %d auto-cut switches, %d level-clear packets\n", result.lifeVideos,
              result.autoCutSwitches, result.levelClearPackets);
  if (result.adShowReports >= 0) {
    std::printf("report server: %lld ad-show and %lld ad-worth reports\n",
                static_cast<long long>(result.adShowReports), static_cast<long long>(result.adWorthReports));
  }
  if (result.invites >= 0) {
    std::printf("invitations: the invitee played %d levels; the inviter has %d invitee%s, %d counted\n",
                result.inviteeLevels, result.invites, result.invites == 1 ? "" : "s", result.inviteSuccess);
  }
  for (const auto& [path, count] : result.explored) {
    std::printf("explored: %s answered %d time%s with code 0\n", path.c_str(), count, count == 1 ? "" : "s");
  }
  if (!result.ok) {
    std::fprintf(stderr, "lunaveo: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("server and client agree\n");
  return 0;
}
