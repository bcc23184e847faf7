// PlaySession: server addresses, engine, scenes, bot, and the final agreement check.
#include "client/app/play_session.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "client/app/explorer.h"
#include "client/app/game_scene.h"
#include "client/app/headless_bot.h"
#include "client/app/lunaveo_app.h"
#include "client/app/splash_scene.h"
#include "client/game/camera_controller.h"
#include "client/game/fixity_controller.h"
#include "client/game/game_controller.h"
#include "client/net/api_manager.h"
#include "client/net/networking.h"
#include "client/net/wire/deployment_settings.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/startup/splash.h"
#include "client/ui/toast.h"
#include "client/ui/ui_base.h"
#include "client/util/time_utils.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/http/http_client.h"
#include "engine/platform/platform_settings.h"
#include "engine/platform/sdk_worker.h"
#include "engine/ui/text.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::string FreshDataFolder() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto dir = base / ("lunaveo-" + std::to_string(rd()) + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directories(dir, ec)) return dir.string();
  }
  return (base / "lunaveo").string();
}

std::string ResolveDataFolder(const PlayOptions& options) {
  if (!options.dataDir.empty()) return options.dataDir;
  if (const char* env = std::getenv("LUNAVEO_DATA"); env != nullptr && *env != '\0') return env;
  return FreshDataFolder();
}

// While a request is out, on the wire or waiting to be sent again, virtual time runs at most
// this many times faster than the wall clock. The facade's retry delays and the level's time
// budget are virtual, a network outage is not: unpaced, a refused connection that lasts a
// tenth of a second would use up every retry of a level before the network is back.
constexpr double kNetworkPace = 20.0;

bool RequestsOut() {
  if (engine::HttpClient::Instance().Pending() > 0) return true;
  Networking* net = Networking::Instance();
  return net != nullptr && !net->requests().empty();
}

// How the run's game clock meets the network.
enum class Pace {
  // A frame with HTTP in flight yields the processor briefly, so the loopback server gets to
  // answer without the run burning virtual time in a tight spin; answers land in whatever
  // frame they arrive.
  Free,
  // The clock stands still until every answer on the wire has arrived and every simulated
  // SDK callback due has run, so how fast the server or the machine answered never changes
  // what happens: a seeded run against the in-process server repeats exactly.
  Lockstep,
};

// A seeded run's wall clock: the whole second the run started at, plus the game's virtual time.
// The client's timestamps and the in-process server read it, so no second boundary of the
// machine's clock (two like requests in one second are one request) decides anything.
struct RunClock {
  int64_t base = 0;
  std::atomic<double> elapsed{0.0};  // the game's virtual time
  std::atomic<double> skipped{0.0};  // seconds the run jumped ahead without playing them
  double Seconds() const { return static_cast<double>(base) + elapsed.load() + skipped.load(); }
  int64_t UnixSeconds() const { return static_cast<int64_t>(Seconds()); }
  std::chrono::system_clock::time_point Now() const {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(Seconds())));
  }
};

RunClock& TheRunClock() {
  static RunClock clock;
  return clock;
}

// Steps frames until `done` holds or `virtualSeconds` of game time passed. A frame with a
// request out yields the processor, so the server gets to answer without the run burning
// virtual time in a tight spin.
bool StepUntil(engine::Engine& engine, Pace pace, const std::function<bool()>& done, double virtualSeconds,
               int64_t* frames) {
  const double until = engine::Time::unscaledTimeAsDouble() + virtualSeconds;
  engine::HttpClient& http = engine::HttpClient::Instance();
  while (!done()) {
    if (engine::Time::unscaledTimeAsDouble() > until) return false;
    if (pace == Pace::Lockstep) {
      // The transfer's own time-out bounds this wait.
      while (http.InFlight() > 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
      engine::SdkWorker::Flush();
    }
    // Retries wait out a real outage at this pace; a lockstep run's outcome does not hang on it.
    if (RequestsOut()) std::this_thread::sleep_for(std::chrono::duration<double>(kFrame / kNetworkPace));
    engine.Step(kFrame);
    if (pace == Pace::Lockstep) TheRunClock().elapsed = engine::Time::unscaledTimeAsDouble();
    ++*frames;
  }
  return true;
}

// Where a stuck level stands: enough to tell a held camera from a missing start.
std::string DescribeStall() {
  std::string out = GameController::IsGameStarted() ? "started" : "not started";
  if (GameController::IsCompletedShown()) {
    out += ", finish reached, level report states " + std::to_string(ApiManager::flyerCompleted()) + "/" +
           std::to_string(ApiManager::fixityCompleted());
  }
  if (Networking* net = Networking::Instance(); net != nullptr && !net->requests().empty()) {
    out += ", " + std::to_string(net->requests().size()) + " requests out";
  }
  if (CameraController* camera = GameController::GetCameraController()) {
    out += camera->IsMoving() ? ", camera moving" : ", camera stopped";
    out += " at depth " + std::to_string(camera->transform()->position().z);
  }
  const float lens = GameController::GetMainCameraPosition().z;
  for (engine::GameObject* go : engine::GameObject::AllObjects()) {
    if (go->GetComponent<FixityController>() == nullptr) continue;
    const float ahead = go->transform()->position().z - lens;
    out += ", fixity " + go->name() + " " + std::to_string(ahead) + " ahead";
  }
  return out;
}

// Where a start-up that never reached the game stands.
std::string DescribeSplash(const HeadlessBot& bot) {
  Splash* splash = Splash::Instance();
  if (splash == nullptr) return "no splash";
  std::string out = "WeChat taps " + std::to_string(bot.wechatTaps());
  out += splash->login && splash->login->activeSelf() ? ", login screen shown" : ", login screen hidden";
  if (splash->upgrade && splash->upgrade->gameObject()->activeSelf()) out += ", upgrade panel shown";
  out += ", " + std::to_string(splash->task) + " start-up fetches out";
  if (Toast* toast = Toast::Instance(); toast && toast->isShowing() && toast->text) {
    out += ", toast \"" + toast->text->text() + "\"";
  }
  return out;
}

// The guest's way in: a login without a stored authorization makes a guest and stores the
// guest's authorization, with which the splash then logs in automatically.
bool GuestLogin(engine::Engine& engine, Pace pace, PlayResult* result) {
  bool answered = false;
  bool ok = false;
  ApiManager::Login([&](std::shared_ptr<LoginBean> login) {
    answered = true;
    ok = login != nullptr;
  });
  if (!StepUntil(engine, pace, [&]() { return answered; }, 60.0, &result->frames) || !ok) {
    result->error = "the game server refused the guest login";
    return false;
  }
  return true;
}

// Adds what a client counted to the run's totals: a client that ends takes its counts with it.
void AddTallies(const HeadlessBot& bot, PlayResult* result) {
  result->paidCuts += LocalPlayer::MoneyAdded();
  result->paidVideos += bot.videoChips();
  result->lifeVideos += bot.lifeVideos();
  result->autoCutSwitches += bot.autoCutSwitches();
  result->levelClearPackets += bot.levelClearPackets();
}

// One client of the run: an engine on the virtual clock and the bot that plays it.
struct Client {
  std::unique_ptr<engine::Engine> engine;
  HeadlessBot* bot = nullptr;
};

// Ends the client that runs (its requests and engine, and the player state it left in the
// process), then starts one on `dataDir` and takes it through the splash into the game: a
// device of its own, its own store, its own login.
// `seed` is the client's own seed, used only when the run is seeded.
bool StartClient(Client& client, const PlayOptions& options, const std::string& dataDir, uint64_t seed, Pace pace,
                 PlayResult* result) {
  if (client.engine) {
    engine::HttpClient::Instance().CancelAll();
    Networking::CancelAllRequest();
    client.bot = nullptr;
    client.engine.reset();
    // A fresh engine starts its clock at 0: the run's clock goes on from where it stood.
    if (pace == Pace::Lockstep) {
      TheRunClock().skipped = TheRunClock().skipped.load() + TheRunClock().elapsed.load();
      TheRunClock().elapsed = 0.0;
    }
    LocalPlayer::Clear();
    Player::Release();
    ApiManager::Reset();
  }
  wire::DeploymentSettings settings = wire::DeploymentSettings::Current();
  settings.dataDir = dataDir;
  wire::DeploymentSettings::SetCurrent(settings);
  client.engine = std::make_unique<engine::Engine>(engine::ClockKind::Virtual);
  if (options.seed) engine::Random::Seed(seed);
  LunaveoApp::Initialise(dataDir);

  engine::GameObject* botObject = engine::GameObject::Create("HeadlessBot");
  engine::DontDestroyOnLoad(botObject);
  client.bot = botObject->AddComponent<HeadlessBot>();
  client.bot->seed = options.seed ? seed : std::random_device{}();

  if (options.guest && !GuestLogin(*client.engine, pace, result)) return false;
  client.bot->BeginStartup();
  engine::SceneManager::LoadScene(SplashScene::kName);
  const bool started = StepUntil(
      *client.engine, pace, [&]() { return GameController::Instance() != nullptr; }, options.maxStartupSeconds,
      &result->frames);
  if (!started) result->error = "start-up did not reach the game scene (" + DescribeSplash(*client.bot) + ")";
  return started;
}

// The level-complete panel's OK, and the fresh load of the game scene it starts.
void NextLevel(Client& client, Pace pace, PlayResult* result) {
  HeadlessBot* bot = client.bot;
  bot->NextLevel();
  StepUntil(*client.engine, pace, [bot] { return GameController::Instance() != nullptr && !bot->leaving(); }, 30.0,
            &result->frames);
}

// The bot's second player: a phone that opens the first player's invitation address in its
// browser, then installs the game, logs in from the same network address and plays, so the
// server binds it to the first player. The first player's client then starts again on its own
// folder and logs in with the authorization it stored.
bool RunInvitee(Client& client, Explorer& explorer, const PlayOptions& options, const std::string& inviterDir,
                Pace pace, PlayResult* result) {
  const std::string url = explorer.inviteUrl();
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    result->error = "the invitation pages showed no invitation address";
    return false;
  }
  // What the first player's client counted so far goes with the run's totals.
  AddTallies(*client.bot, result);

  bool landed = false;
  engine::HttpRequest visit;
  visit.url = url;
  visit.timeoutSeconds = 10;
  engine::HttpClient::Instance().Send(visit, [&](engine::HttpResponse response) {
    landed = true;
    result->inviteLanding = response.status;
  });
  if (!StepUntil(*client.engine, pace, [&] { return landed; }, 30.0, &result->frames) || result->inviteLanding != 200) {
    result->error = "the invitation page did not open (HTTP " + std::to_string(result->inviteLanding) + ")";
    return false;
  }

  // The invitee's phone: its own folder and its own WeChat account.
  const std::string inviteeDir = (std::filesystem::path(inviterDir) / "invitee").string();
  std::filesystem::create_directories(inviteeDir);
  const engine::PlatformSettings inviterPlatform = engine::PlatformSettings::Current();
  engine::PlatformSettings platform = inviterPlatform;
  platform.wechatAccount = "invitee_" + std::to_string(options.seed ? *options.seed : std::random_device{}());
  engine::PlatformSettings::SetCurrent(platform);
  const uint64_t seed = options.seed.value_or(0);
  bool ok = StartClient(client, options, inviteeDir, seed + 1, pace, result);
  for (int32_t level = 0; ok && level < options.inviteeLevels; ++level) {
    client.bot->BeginLevel();
    HeadlessBot* bot = client.bot;
    if (!StepUntil(*client.engine, pace, [bot] { return bot->levelDone(); }, options.maxLevelSeconds, &result->frames)) {
      result->error = "the invitee's level " + std::to_string(level + 1) + " did not finish (" + DescribeStall() + ")";
      ok = false;
      break;
    }
    ++result->inviteeLevels;
    if (level + 1 < options.inviteeLevels) {
      NextLevel(client, pace, result);
    }
  }
  engine::PlatformSettings::SetCurrent(inviterPlatform);
  if (!ok) return false;
  return StartClient(client, options, inviterDir, seed + 2, pace, result);
}

PlayResult Finish(PlayResult& result, std::unique_ptr<LocalServer>& local, bool ownsDataDir, const std::string& dataDir,
                  std::chrono::steady_clock::time_point wallStart, bool repeatable) {
  engine::HttpClient::Instance().CancelAll();
  if (repeatable) TimeUtils::SetClock(nullptr);
  local.reset();
  if (ownsDataDir) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
  result.ok = result.error.empty();
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return result;
}

}  // namespace

std::string PlaySession::DataFolder(const PlayOptions& options) { return ResolveDataFolder(options); }

PlayResult PlaySession::Run(const PlayOptions& options, const std::function<void(const LevelResult&)>& onLevel) {
  PlayResult result;
  if (options.gameServer.empty() && !options.startServer) {
    result.error = "no game server address given";
    return result;
  }
  const auto wallStart = std::chrono::steady_clock::now();
  const std::string dataDir = ResolveDataFolder(options);
  // A folder made for this run alone is removed with it; one the caller named is kept.
  const bool ownsDataDir = options.dataDir.empty() && std::getenv("LUNAVEO_DATA") == nullptr;

  std::unique_ptr<LocalServer> local;
  // Only a run that owns its server can put both sides on one clock.
  const bool repeatable = options.seed.has_value() && options.gameServer.empty();
  if (repeatable) {
    TheRunClock().base = options.startAt.value_or(std::chrono::duration_cast<std::chrono::seconds>(
                                                      std::chrono::system_clock::now().time_since_epoch())
                                                      .count());
    TheRunClock().elapsed = 0.0;
    TheRunClock().skipped = 0.0;
    TimeUtils::SetClock([] { return TheRunClock().Now(); });
  }
  wire::DeploymentSettings settings = wire::DeploymentSettings::FromProcessEnvironment();
  if (!options.gameServer.empty()) {
    settings.gameServerBaseUrl = options.gameServer;
    settings.reportServerBaseUrl = options.reportServer.empty() ? options.gameServer + "report/" : options.reportServer;
  } else {
    std::string error;
    LocalServerRequest request{(std::filesystem::path(dataDir) / "server").string(), options.seed, options.lives, {}};
    request.rulesFile = options.rulesFile;
    if (repeatable) request.clock = [] { return TheRunClock().UnixSeconds(); };
    local = options.startServer(request, &error);
    if (!local) {
      result.error = "the embedded server did not start: " + error;
      if (repeatable) TimeUtils::SetClock(nullptr);
      if (ownsDataDir) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
      }
      return result;
    }
    settings.gameServerBaseUrl = local->gameBaseAddress();
    settings.reportServerBaseUrl = local->reportBaseAddress();
  }
  settings.dataDir = dataDir;
  if (!options.adScript.empty()) settings.adScript = options.adScript;
  wire::DeploymentSettings::SetCurrent(settings);

  const Pace pace = repeatable ? Pace::Lockstep : Pace::Free;
  Client client;
  Explorer explorer([&](const std::function<bool()>& done, double seconds) {
    return StepUntil(*client.engine, pace, done, seconds, &result.frames);
  });
  if (!StartClient(client, options, dataDir, options.seed.value_or(0), pace, &result)) {
    return Finish(result, local, ownsDataDir, dataDir, wallStart, repeatable);
  }
  HeadlessBot* bot = client.bot;
  engine::Ref<HeadlessBot> botRef(bot);

  int32_t played = 0;
  while (result.error.empty() && played < options.levels) {
    if (options.explore) explorer.Visit();
    // The invitee comes once the inviter's address is known, and plays before the inviter's
    // levels, so the inviter's later visits find it counted.
    if (played == 0 && options.players >= 2) {
      // The invitation pages show the address the second player opens.
      if (!options.explore) explorer.Invite();
      if (!RunInvitee(client, explorer, options, dataDir, pace, &result)) break;
      bot = client.bot;
      botRef = engine::Ref<HeadlessBot>(bot);
      if (options.explore) explorer.Visit();
    }
    const double levelStart = engine::Time::timeAsDouble();
    const int32_t level = LocalPlayer::GetLevel();
    bot->BeginLevel();
    const bool finished = StepUntil(
        *client.engine, pace, [&]() { return !botRef || botRef->levelDone(); }, options.maxLevelSeconds, &result.frames);
    if (!finished || !botRef) {
      result.error = "level " + std::to_string(level) + " did not finish within " +
                     std::to_string(static_cast<int>(options.maxLevelSeconds)) + " s of play (" +
                     DescribeStall() + ")";
      break;
    }
    LevelResult line;
    line.level = level;
    line.cuts = bot->levelCuts();
    line.balance = LocalPlayer::GetChips();
    line.score = LocalPlayer::GetScore();
    line.gameSeconds = engine::Time::timeAsDouble() - levelStart;
    result.levels.push_back(line);
    ++played;
    if (onLevel) onLevel(line);
    // The level-complete panel's OK: the next level is a fresh load of the game scene.
    if (played < options.levels) {
      NextLevel(client, pace, &result);
    }
  }

  result.mirrorBalance = LocalPlayer::GetChips();
  result.mirrorLevel = LocalPlayer::GetLevel();

  if (result.error.empty()) {
    // Ask the server what it holds: a fresh automatic login answers its balance and level.
    // A login's signed fields change only with the wall-clock second, and the server answers
    // a request it has seen with its first answer; the splash's automatic login may have
    // gone out this very second, so the closing one waits for the next.
    if (repeatable) {
      // The run's own clock stands still between frames: it jumps the second instead.
      TheRunClock().skipped = TheRunClock().skipped.load() + 1.0;
    } else {
      const int64_t second = TimeUtils::GetTimeStamp();
      while (TimeUtils::GetTimeStamp() == second) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bool answered = false;
    ApiManager::Login([&](std::shared_ptr<LoginBean> login) {
      answered = true;
      if (!login) return;
      result.serverBalance = login->balance ? login->balance->chips : -1;
      result.serverLevel = login->game ? login->game->level : -1;
    });
    if (!StepUntil(*client.engine, pace, [&]() { return answered; }, 60.0, &result.frames) || result.serverBalance < 0) {
      result.error = "the game server did not answer the closing login";
    } else if (result.serverBalance != result.mirrorBalance || result.serverLevel != result.mirrorLevel) {
      result.error = "the game server and the client's mirror disagree";
    }
  }

  if (result.error.empty() && options.players >= 2) {
    // The first player's invitations as the server counts them.
    bool answered = false;
    ApiManager::InviteInfo([&](std::shared_ptr<InviteInfoBean> info) {
      answered = true;
      if (!info || !info->custom_invite) return;
      result.invites = info->custom_invite->invites ? static_cast<int32_t>(info->custom_invite->invites->size()) : 0;
      result.inviteSuccess = info->custom_invite->invite_success;
    });
    if (!StepUntil(*client.engine, pace, [&]() { return answered; }, 60.0, &result.frames) || result.invites < 0) {
      result.error = "the game server did not answer the closing invitation record";
    }
  }

  result.explored = explorer.answered();
  AddTallies(*bot, &result);
  if (local) {
    // Reports are fire-and-forget: let the last ones land before counting what was stored.
    StepUntil(*client.engine, pace, []() { return engine::HttpClient::Instance().Pending() == 0; }, 30.0, &result.frames);
    result.adShowReports = local->CountReports("ad_show");
    result.adWorthReports = local->CountReports("ad_worth");
  }

  return Finish(result, local, ownsDataDir, dataDir, wallStart, repeatable);
}
