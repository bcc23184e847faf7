// lunaveo: the game client's command line.
//
//   lunaveo play --headless --levels N [--seed N] [--server URL] [--report-server URL]
//
// Without --server (or LUNAVEO_GAME_SERVER) the reference servers run in-process on a
// loopback port, so one command plays real levels over real HTTP.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <CLI/CLI.hpp>

#include "client/app/play_session.h"
#include "client/util/format_utils.h"
#include "tools/lunaveo/embedded_play_server.h"

namespace {

std::string Yuan(int64_t chips) { return FormatUtils::FormatF2(static_cast<double>(chips) / 10000.0) + "元"; }

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? std::string(value) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lunaveo: the slicing game client"};
  app.require_subcommand(1);

  PlayOptions options;
  bool headless = false;
  uint64_t seed = 0;
  CLI::App* play = app.add_subcommand("play", "play levels with the bot");
  play->add_flag("--headless", headless, "run without a window (the only mode this build offers)");
  play->add_option("--levels", options.levels, "levels to play")->check(CLI::Range(1, 100000));
  auto* seedOption = play->add_option("--seed", seed, "seed of the game's and the bot's draws");
  play->add_option("--server", options.gameServer, "game server base address (default: embedded)");
  play->add_option("--report-server", options.reportServer, "report server base address");
  play->add_option("--data", options.dataDir, "data folder (default: LUNAVEO_DATA or a temporary one)");
  play->add_option("--max-level-seconds", options.maxLevelSeconds, "virtual seconds before a level counts as stuck");

  CLI11_PARSE(app, argc, argv);

  if (!headless) {
    std::fprintf(stderr, "lunaveo: this build plays headless only; pass --headless\n");
    return 2;
  }
  if (seedOption->count() > 0) options.seed = seed;
  if (options.gameServer.empty()) options.gameServer = EnvOr("LUNAVEO_GAME_SERVER", "");
  if (options.reportServer.empty()) options.reportServer = EnvOr("LUNAVEO_REPORT_SERVER", "");
  if (options.gameServer.empty()) options.startServer = EmbeddedPlayServer();

  const PlayResult result = PlaySession::Run(options, [](const LevelResult& level) {
    std::printf("level %d  cuts %d  balance %s  score %lld  (%.1f s of play)\n", level.level, level.cuts,
                Yuan(level.balance).c_str(), static_cast<long long>(level.score), level.gameSeconds);
    std::fflush(stdout);
  });

  std::printf("played %zu of %d levels in %.2f s wall time, %lld frames\n", result.levels.size(), options.levels,
              result.wallSeconds, static_cast<long long>(result.frames));
  std::printf("client mirror: balance %s, level %d\n", Yuan(result.mirrorBalance).c_str(), result.mirrorLevel);
  std::printf("client credited: %lld (%s) for %d red packets cut\n", static_cast<long long>(result.creditedMoney),
              Yuan(result.creditedMoney).c_str(), result.creditedPackets);
  if (result.serverBalance >= 0) {
    std::printf("game server:   balance %s, level %d\n", Yuan(result.serverBalance).c_str(), result.serverLevel);
  }
  if (!result.ok) {
    std::fprintf(stderr, "lunaveo: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("server and client agree\n");
  return 0;
}
