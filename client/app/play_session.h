// PlaySession: the headless run behind `lunaveo play --headless`.
//
// Asks its caller to start a server unless addresses are given (the command line starts the
// reference servers in-process; the client itself never depends on the server's code), builds
// an engine on the virtual
// clock, registers the two scenes, logs in as a guest and plays levels with the bot,
// stepping virtual time as fast as the machine allows while the real loopback answers
// arrive. At the end it logs in once more and compares what the server holds (balance and
// level) with the client's mirror, so a run only passes when both sides agree.
#pragma once

#include <cstdint>
#include <functional>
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
};

struct LocalServerRequest {
  std::string dataDir;           // the server's own folder, inside the run's data folder
  std::optional<uint64_t> seed;  // the run's seed, so the server's draws repeat with it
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
  // Virtual seconds a level may take before the run gives up on it as stuck.
  double maxLevelSeconds = 900.0;
  // Virtual seconds the start-up (login and configuration) may take.
  double maxStartupSeconds = 120.0;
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
  double wallSeconds = 0;
  int64_t frames = 0;
};

// The data folder and servers of one run, from its options: the folder named (or
// LUNAVEO_DATA, or a fresh temporary one), and the given server addresses or a local server
// started in it, written into the deployment settings. When it goes, the local server stops
// and a folder made for this run alone is removed.
class PlayEnvironment {
 public:
  // Nullptr with *error set when no server address is given and none could be started.
  static std::unique_ptr<PlayEnvironment> Prepare(const PlayOptions& options, std::string* error);
  ~PlayEnvironment();
  PlayEnvironment(const PlayEnvironment&) = delete;
  PlayEnvironment& operator=(const PlayEnvironment&) = delete;

  const std::string& dataDir() const { return dataDir_; }

 private:
  PlayEnvironment() = default;
  std::string dataDir_;
  bool ownsDataDir_ = false;
  std::unique_ptr<LocalServer> local_;
};

class PlaySession {
 public:
  // Runs the whole session; `onLevel` hears of every finished level as it happens.
  static PlayResult Run(const PlayOptions& options, const std::function<void(const LevelResult&)>& onLevel);
};
