#pragma once
// In-process game server and report server, for the client's command line and for tests.
//
// The embedded server listens on one loopback port: the game server answers under "/" and the
// report server under "/report/"; /metrics listens apart when asked to. Start() returns once
// the port is bound, so the addresses can be handed to the client at once; Stop() lets
// in-flight requests finish and joins every thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace server {

struct EmbeddedServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;          // 0 picks a free port
  std::string dataDir;             // SQLite files live here; created when missing
  // Where the game's data lives: empty for the SQLite file in dataDir, or a PostgreSQL
  // location ("postgresql://...") that several nodes may share.
  std::string store;
  std::string configFile;          // rules file; empty = built-in development rules
  std::string catalogueDir;        // client catalogue; empty = <source>/assets/catalogue when found
  int ioThreads = 1;
  // /metrics is served only on its own address, so reaching the game port does not show the
  // server's traffic. metricsPort -1 serves it nowhere; 0 picks a free port.
  std::string metricsHost = "127.0.0.1";
  int metricsPort = -1;
  std::function<std::int64_t()> clock;  // Unix seconds; empty = the system clock
  std::optional<std::uint64_t> seed;    // the game server's draws repeat from it; empty = entropy
  // The development WeChat adapter: any code with the rules' test prefix logs in. Off unless
  // asked for; otherwise LUNAVEO_WECHAT_APP_ID and LUNAVEO_WECHAT_APP_SECRET select the real
  // exchange, and without them every WeChat code is refused.
  bool developmentWechat = false;
  // synchronous=FULL: an acknowledged change survives a power loss. false: NORMAL, which
  // survives a killed process only.
  bool fullSync = true;
  // Withdrawals are paid by the simulated WeChat transfer service (its journal lives in the
  // data folder): each is decided this long after it is asked for, and this share fails.
  std::chrono::milliseconds payoutDelay{2000};
  double payoutFailShare = 0.05;
  // How often the answer memo, expired tokens and old reports are purged.
  std::chrono::milliseconds housekeepingPeriod{1000};
};

class EmbeddedServer {
 public:
  explicit EmbeddedServer(EmbeddedServerOptions options);
  ~EmbeddedServer();
  EmbeddedServer(const EmbeddedServer&) = delete;
  EmbeddedServer& operator=(const EmbeddedServer&) = delete;

  // Binds and starts serving; false (with the reason in *error) when it could not.
  bool Start(std::string* error = nullptr);
  // Stops accepting, finishes in-flight requests, closes storage. Safe to call twice.
  void Stop();

  bool running() const;
  std::uint16_t port() const;
  // The bound /metrics port; 0 when /metrics is not served.
  std::uint16_t metricsPort() const;
  // "http://127.0.0.1:PORT/" : the client's LUNAVEO_GAME_SERVER.
  std::string gameBaseAddress() const;
  // "http://127.0.0.1:PORT/report/" : the client's LUNAVEO_REPORT_SERVER.
  std::string reportBaseAddress() const;
  // Stored report-server reports of one kind ("ad_show", "ad_worth", ...); -1 when not running.
  std::int64_t CountReports(const std::string& kind) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
