// PlaySession: the headless run behind `lunaveo play --headless`.
//
// Asks its caller to start a server unless addresses are given (the command line starts the
// reference servers in-process; the client itself never depends on the server's code), builds
// an engine on the virtual clock, registers the two scenes, goes through the splash (the bot
// ticks consent and logs in through WeChat, or a guest login comes first with --guest) and
// plays levels with the bot,
// stepping virtual time as fast as the machine allows while the real loopback answers
// arrive. At the end it logs in once more and compares what the server holds (balance and
// level) with the client's mirror, so a run only passes when both sides agree.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A server a run starts for itself and stops when it ends; destroying it stops it.
class LocalServer {
 public:
  virtual ~LocalServer() = default;
  virtual std::string gameBaseAddress() const = 0;    // ends in "/"
  virtual std::string reportBaseAddress() const = 0;  // ends in "/"
  // Reports of one kind the report server stored; -1 when it cannot tell.
  virtual int64_t CountReports(const std::string& kind) const { return -1; }
};

struct LocalServerRequest {
  std::string dataDir;           // the server's own folder, inside the run's data folder
  std::optional<uint64_t> seed;  // the run's seed, so the server's draws repeat with it
  int32_t maxLives = 0;          // refilled lives of a full bar; 0: the server's own rule
  // Unix seconds on the run's clock (a seeded run's follows the game's virtual time, for client
  // and server alike); empty: the system clock. Callable from any thread.
  std::function<int64_t()> clock{};
  std::string rulesFile{};  // the server's rules; empty: the development rules
};

// Starts a local server, or answers null with the reason in *error.
using LocalServerStarter =
    std::function<std::unique_ptr<LocalServer>(const LocalServerRequest& request, std::string* error)>;

struct PlayOptions {
  int32_t levels = 3;
  std::optional<uint64_t> seed;
  std::string gameServer;    // empty: a server started by startServer
  std::string reportServer;  // empty: the started server's, or derived from gameServer
  LocalServerStarter startServer;  // used only when gameServer is empty
  std::string dataDir;       // empty: LUNAVEO_DATA or a fresh temporary folder
  // Log in as a guest instead of through WeChat on the splash.
  bool guest = false;
  // Virtual seconds a level may take before the run gives up on it as stuck.
  double maxLevelSeconds = 900.0;
  // Virtual seconds the start-up (login and configuration) may take.
  double maxStartupSeconds = 120.0;
  // Lives of a full bar on a server the run starts (0: its own rule); few lives make the bot
  // earn lives through the life-refill video.
  int32_t lives = 0;
  // The simulated ad networks (engine::AdScript JSON); empty: the deployment's setting.
  std::string adScript;
  // Before each level, also sign in, spin the wheel, claim a reached streak milestone and
  // withdraw the first cash tier that qualifies.
  bool explore = false;
  // 2: a second player arrives through the first one's invitation address before the first
  // one's levels (the landing page opened from the same network address, then a new device's
  // login) and plays `inviteeLevels` levels.
  int32_t players = 1;
  int32_t inviteeLevels = 3;
  // The rules file of a server the run starts; empty: the development rules.
  std::string rulesFile;
  // Unix seconds a seeded run's clock starts at; empty: the moment the run starts. A run
  // checked against one server day's limits gives a time far from the day's end, or a run
  // started just before it crosses into the next day.
  std::optional<int64_t> startAt;
};

struct LevelResult {
  int32_t level = 0;    // the level played
  int32_t cuts = 0;     // cuts counted on the HUD
  int64_t balance = 0;  // mirrored balance after the level, 1/10000 yuan
  int64_t score = 0;    // mirrored score after the level
  double gameSeconds = 0;
};

struct PlayResult {
  bool ok = false;
  std::string error;
  std::vector<LevelResult> levels;
  int64_t mirrorBalance = 0;
  int32_t mirrorLevel = 0;
  int64_t serverBalance = -1;
  int32_t serverLevel = -1;
  // What the client itself counted as paid, 1/10000 yuan: the red packets its cuts showed
  // and the life videos' red packets. Set against the server's ledger by the network tests.
  int64_t paidCuts = 0;
  int64_t paidVideos = 0;
  double wallSeconds = 0;
  int64_t frames = 0;
  // What the bot earned through ads, and what the report server stored of them.
  int32_t lifeVideos = 0;
  int32_t autoCutSwitches = 0;
  int32_t levelClearPackets = 0;
  int64_t adShowReports = -1;
  int64_t adWorthReports = -1;
  // With explore: server path -> answers that came back with a record.
  std::map<std::string, int32_t> explored;
  // With two players: the landing page's HTTP status, the levels the invitee played, and the
  // first player's invitees and counted invitees at the end (-1 when not asked).
  long inviteLanding = 0;
  int32_t inviteeLevels = 0;
  int32_t invites = -1;
  int32_t inviteSuccess = -1;
};

class PlaySession {
 public:
  // Runs the whole session; `onLevel` hears of every finished level as it happens.
  static PlayResult Run(const PlayOptions& options, const std::function<void(const LevelResult&)>& onLevel);

  // The run's data folder: the one the options name, LUNAVEO_DATA, or a fresh temporary one.
  static std::string DataFolder(const PlayOptions& options);
};
