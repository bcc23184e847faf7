/*
 * Runs the whole game server inside one object: store, game and report handlers, payouts,
 * housekeeping and up to two HTTP services. Start prepares the rules, opens the store, builds the
 * parts on top of it and opens the ports last. Requests then go through Route to the health check,
 * the report server or the game server, while the metrics service has its own handler. Stop takes
 * this down in stages, so that requests already accepted can still be stored and answered. The
 * handlers hold a plain pointer to Impl, which must therefore outlive both services.
 */
#include "server/embedded_server.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/net/wire/deployment_settings.h"
#include "server/catalogue_ids.h"
#include "server/game_server.h"
#include "server/housekeeping.h"
#include "server/http/http_service.h"
#include "server/metrics.h"
#include "server/report_server.h"
#include "server/rules/rules_config.h"
#include "server/store/store.h"

namespace server {

namespace {

constexpr const char* kReportPrefix = "/report/";

// Leaves the output untouched when the file can't be opened, and reads in binary so that the bytes
// arrive unchanged.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// The development option wins even when real credentials are set. The real exchange needs both
// variables non-empty; with only one of them, WeChat logins stay off and the server still starts.
std::unique_ptr<WechatAuth> MakeWechatAuth(const EmbeddedServerOptions& options, const RulesConfig& rules) {
  if (options.developmentWechat) {
    spdlog::warn("development WeChat logins are on: any code beginning with \"{}\" logs in",
                 rules.wechatTestPrefix);
    return std::make_unique<DevelopmentWechatAuth>(rules.wechatTestPrefix);
  }
  const char* appId = std::getenv("LUNAVEO_WECHAT_APP_ID");
  const char* secret = std::getenv("LUNAVEO_WECHAT_APP_SECRET");
  if (appId && *appId && secret && *secret) return std::make_unique<WechatOAuth>(appId, secret, CurlHttpGet());
  spdlog::info("WeChat logins are off: set LUNAVEO_WECHAT_APP_ID and LUNAVEO_WECHAT_APP_SECRET");
  return std::make_unique<NoWechatAuth>();
}

}  // namespace

struct EmbeddedServer::Impl {
  EmbeddedServerOptions options;
  std::unique_ptr<Store> store;
  Metrics metrics;
  std::unique_ptr<GameServer> game;
  std::unique_ptr<PayoutProvider> payouts;
  std::unique_ptr<ReportServer> report;
  std::unique_ptr<Housekeeper> housekeeper;
  HttpService http;
  HttpService metricsHttp;

  // Status-only paths answer reads; anything else is refused, with the methods allowed.
  static bool IsRead(const HttpRequest& request, HttpService& service, HttpResponse& refusal) {
    if (request.method == "GET" || request.method == "HEAD") return true;
    // Counted on the service that took the request, so the caller passes its own.
    service.stats().Refused(HttpStats::kMethodNotAllowed, request.remoteAddress, request.method + " " + request.path);
    refusal.status = 405;
    refusal.body = "{\"code\":405,\"message\":\"method not allowed\"}";
    refusal.headers.emplace_back("Allow", "GET, HEAD");
    return false;
  }

  // The prefix is cut off before the handler sees the path: "/report/x" becomes "x", and "/login"
  // reaches the game server as "login". Health and report requests are answered before this
  // returns. The game server instead takes over the reply callback, so its answer need not be
  // ready by then.
  void Route(const HttpRequest& request, HttpReply reply) {
    const std::string& path = request.path;
    if (path == "/healthz") {
      HttpResponse response;
      if (IsRead(request, http, response)) response.body = "{\"status\":\"ok\"}";
      return reply(std::move(response));
    }
    if (path.rfind(kReportPrefix, 0) == 0) {
      return reply(report->Handle(request, path.substr(std::strlen(kReportPrefix))));
    }
    // substr(1) throws on an empty string, hence the test.
    game->Handle(request, path.empty() ? path : path.substr(1), std::move(reply));
  }

  // Joins four blocks of metrics text into one body, so each block has to end with a newline. The
  // path is tested before the method: a POST to an unknown path gets 404, not 405.
  HttpResponse RouteMetrics(const HttpRequest& request) {
    HttpResponse response;
    if (request.path != "/metrics") {
      response.status = 404;
      response.body = "{\"code\":404,\"message\":\"unknown path\"}";
      return response;
    }
    if (!IsRead(request, metricsHttp, response)) return response;
    response.contentType = "text/plain; version=0.0.4";
    response.body = metrics.Render() + http.stats().Render() + StoreRows() + store->MetricsText();
    return response;
  }

  // Rows of the tables the housekeeping keeps bounded, so a scrape shows they stay so.
  std::string StoreRows() {
    Store::TableSizes sizes;
    // A failed count drops only these rows; the rest of the scrape is still answered.
    try {
      sizes = store->Sizes();
    } catch (const std::exception& e) {
      spdlog::warn("metrics: table sizes unavailable: {}", e.what());
      return {};
    }
    std::string out =
        "# HELP lunaveo_store_rows Rows held by the tables the housekeeping purges.\n"
        "# TYPE lunaveo_store_rows gauge\n";
    // The first pair spells out its type so that the list's element type can be deduced for the
    // others. A row reads like lunaveo_store_rows{table="tokens"} 12.
    for (const auto& [table, rows] : {std::pair<const char*, std::int64_t>{"replies", sizes.replies},
                                      {"tokens", sizes.tokens},
                                      {"reports", sizes.reports}}) {
      out += std::string("lunaveo_store_rows{table=\"") + table + "\"} " + std::to_string(rows) + "\n";
    }
    return out;
  }
};

// Only keeps the options; files and ports wait for Start, which can report an error.
EmbeddedServer::EmbeddedServer(EmbeddedServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

EmbeddedServer::~EmbeddedServer() { Stop(); }

// Configuration is checked before the data folder or the store is touched, so bad rules or
// settings leave nothing on disk.
bool EmbeddedServer::Start(std::string* error) {
  // Shared exit for errors at any stage; parts not built yet are null and are passed over. The
  // game server holds a plain pointer to the payout provider, so it goes first, and the store goes
  // after the parts that were given a reference to it.
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    impl_->housekeeper.reset();
    if (impl_->payouts) impl_->payouts->Stop();
    impl_->game.reset();
    impl_->payouts.reset();
    impl_->report.reset();
    impl_->store.reset();
    return false;
  };
  if (running()) return fail("already running");
  const auto& options = impl_->options;
  if (options.dataDir.empty()) return fail("no data folder given");
  if (options.metricsPort > 65535) return fail("metrics: bad port");

  // The built-in rules apply unless a rules file is named, and a named file that can't be read is
  // an error, not a reason to fall back.
  std::string rulesText = DevelopmentRulesText();
  if (!options.configFile.empty() && !ReadFile(options.configFile, rulesText)) {
    return fail("cannot read rules file " + options.configFile);
  }
  std::string why;
  auto rules = ParseRules(rulesText, &why);
  if (!rules) return fail(why);
  // With no folder given and none found, the rules keep their own ids. A folder that was found or
  // given must load.
  std::string catalogue = options.catalogueDir.empty() ? DefaultCatalogueDir() : options.catalogueDir;
  if (!catalogue.empty()) {
    if (!ApplyCatalogue(catalogue, *rules, &why)) return fail(why);
  }
  // Runs after the catalogue has replaced ids and item groups, so it judges the rules as they will
  // be used. All faults are reported together.
  if (auto faults = ValidateRules(*rules); !faults.empty()) {
    std::string all = "rules do not hold together:";
    for (const auto& f : faults) all += "\n  " + f;
    return fail(all);
  }

  wire::DeploymentSettings settings;
  try {
    settings = wire::DeploymentSettings::Current();
  } catch (const std::exception& e) {
    return fail(std::string("settings: ") + e.what());
  }
  if (settings.UsesDevelopmentKeys()) {
    spdlog::warn("signing with the development keys: set LUNAVEO_AUTH_KEY and the report keys for a deployment");
  }
  ServerKeys keys{settings.authKey, settings.attributionAppKey, settings.attributionSecretKey,
                  settings.verificationArgs};
  // A clock from the options replaces system time for the game server, report server and
  // housekeeper alike, so they agree on the time.
  Clock clock = options.clock ? options.clock : Clock([] { return static_cast<std::int64_t>(std::time(nullptr)); });
  try {
    std::filesystem::create_directories(options.dataDir);
    // An empty location means an SQLite file in the data folder; any other must be a PostgreSQL
    // location. The data folder is needed either way, for the token secret and the transfer log.
    if (options.store.empty()) {
      SqliteOptions storage;
      storage.fullSync = options.fullSync;
      impl_->store = OpenSqliteStore((std::filesystem::path(options.dataDir) / "lunaveo-server.db").string(), storage);
    } else if (IsPostgresLocation(options.store)) {
      impl_->store = OpenPostgresStore(options.store);
    } else {
      return fail("unknown store " + options.store + " (a postgresql:// location, or none for SQLite)");
    }
    impl_->game = std::make_unique<GameServer>(*impl_->store, rules, keys, LoadTokenSecret(options.dataDir),
                                               MakeWechatAuth(options, *rules), impl_->metrics, clock);
    if (options.seed) impl_->game->SeedDraws(*options.seed);
    impl_->payouts = std::make_unique<SimulatedWechatTransfer>(
        (std::filesystem::path(options.dataDir) / "simulated_wechat_transfers.log").string(), options.payoutDelay,
        options.payoutFailShare);
    // The provider is set before payouts are resumed, so that those left from an earlier run have
    // somewhere to go.
    impl_->game->SetPayouts(impl_->payouts.get());
    impl_->game->ResumePayouts();
    impl_->report = std::make_unique<ReportServer>(*impl_->store, keys, impl_->metrics, clock,
                                                   rules->timestampWindowSeconds);
    Housekeeper::Retention retention;
    // Widened to 64 bits before multiplying, so a large setting can't overflow an int. 48 hours
    // become 172800 seconds, and 7 days of reports 604800.
    retention.replySeconds = static_cast<std::int64_t>(rules->replyMemoryHours) * 3600;
    retention.reportSeconds = static_cast<std::int64_t>(rules->reportDays) * 86400;
    impl_->housekeeper = std::make_unique<Housekeeper>(*impl_->store, clock, retention);
    impl_->housekeeper->Start(options.housekeepingPeriod);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  HttpLimits limits;
  Impl* impl = impl_.get();
  // Opened only now because Route uses the game and report servers without a null check, and a
  // request may come in at once.
  if (!impl_->http.Start(options.host, options.port, options.ioThreads,
                         HttpService::AsyncHandler([impl](const HttpRequest& r, HttpReply reply) {
                           impl->Route(r, std::move(reply));
                         }),
                         limits, &why)) {
    return fail(why);
  }
  // A negative port turns metrics off. The upper bound was checked at the top, so the cast to 16
  // bits loses nothing.
  if (options.metricsPort >= 0) {
    if (!impl_->metricsHttp.Start(options.metricsHost, static_cast<std::uint16_t>(options.metricsPort), 1,
                                  [impl](const HttpRequest& r) { return impl->RouteMetrics(r); }, HttpLimits{},
                                  &why)) {
      // The main service is already taking requests here, so it has to stop before fail destroys
      // the parts they use.
      impl_->http.Stop();
      return fail("metrics: " + why);
    }
    spdlog::info("metrics on {}:{}/metrics", options.metricsHost, metricsPort());
  }
  spdlog::info("lunaveo server on {}:{}, data in {}", options.host, port(), options.dataDir);
  return true;
}

// The null checks let this run for a server that never started or whose start failed, since the
// destructor calls it in every case.
void EmbeddedServer::Stop() {
  if (!impl_) return;
  // The metrics handler reads the store without a null check, so it ends before the store goes
  // away.
  impl_->metricsHttp.Stop();
  // No new request; those already taken are still answered.
  impl_->http.StopAccepting();
  // Undecided payouts stay pending, asked for again at the next start.
  if (impl_->payouts) impl_->payouts->Stop();
  // Purges work on the store, so the housekeeper is gone before the store closes.
  impl_->housekeeper.reset();
  // The changes already queued are stored while their connections can still carry the answers;
  // a request that reaches the store after this is refused, not stored unanswered. Only then
  // may the HTTP service give up on slow requests.
  if (impl_->store) impl_->store->Close();
  impl_->http.Stop();
  // The store first: the game server's listeners have all heard by now.
  impl_->store.reset();
  // Destroyed before the payout provider, to which it holds a plain pointer.
  impl_->game.reset();
  impl_->payouts.reset();
  impl_->report.reset();
}

bool EmbeddedServer::running() const { return impl_ && impl_->http.running(); }

std::uint16_t EmbeddedServer::port() const { return impl_ ? impl_->http.port() : 0; }

std::uint16_t EmbeddedServer::metricsPort() const { return impl_ ? impl_->metricsHttp.port() : 0; }

// The port comes from the running service, not from the options. The closing slash lets a caller
// append a path directly.
std::string EmbeddedServer::gameBaseAddress() const {
  return "http://" + impl_->options.host + ":" + std::to_string(port()) + "/";
}

// Ends with the same prefix that Route strips, so whatever is appended reaches the report server
// as its path.
std::string EmbeddedServer::reportBaseAddress() const {
  return "http://" + impl_->options.host + ":" + std::to_string(port()) + kReportPrefix;
}

// Answers -1 when no store is open, before Start or after Stop, so that this can be told from a
// count of zero.
std::int64_t EmbeddedServer::CountReports(const std::string& kind) const {
  if (!impl_ || !impl_->store) return -1;
  return impl_->store->CountReports(kind);
}

}  // namespace server
