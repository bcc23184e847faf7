// lunaveo-server: the reference game server and report server as a process.
//
//   lunaveo-server --listen 127.0.0.1:PORT --data DIR [--store postgresql://...] [--config FILE]
//                  [--catalogue DIR] [--development-wechat] [--sync full|normal] [--print-rules]
//                  [--metrics-listen 127.0.0.1:PORT]
//
// /metrics is served only with --metrics-listen, on that address alone: keep it on a private
// interface.
// Without --config the built-in development rules apply. Keys come from the same settings the
// client reads (LUNAVEO_AUTH_KEY, LUNAVEO_ATTRIBUTION_APP_KEY, ...). SIGTERM or SIGINT stops it
// gracefully: requests being handled are answered and committed before the process exits.
#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <sched.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "server/embedded_server.h"
#include "server/rules/rules_config.h"

namespace {

// "host:port" into its parts; false (with the reason on stderr) when it is not one.
bool SplitAddress(const std::string& flag, const std::string& text, std::string& host, int& port) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos) {
    std::cerr << flag << " wants address:port\n";
    return false;
  }
  host = text.substr(0, colon);
  try {
    std::size_t used = 0;
    port = std::stoi(text.substr(colon + 1), &used);
    if (used != text.size() - colon - 1 || port < 0 || port > 65535) throw std::out_of_range("port");
  } catch (const std::exception&) {
    std::cerr << flag << ": bad port\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lunaveo game server and report server"};
  std::string listen = "127.0.0.1:8080";
  std::string metricsListen;
  server::EmbeddedServerOptions options;
  // A request waiting for its commit holds no thread, so one I/O thread per core this process
  // may run on (taskset counts) keeps them busy.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  options.ioThreads = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? std::max(1, CPU_COUNT(&allowed)) : 2;
  app.add_option("--listen", listen, "address:port to listen on (port 0 picks one)");
  app.add_option("--data", options.dataDir, "data folder (SQLite files); required to serve");
  app.add_option("--store", options.store,
                 "postgresql://... to share a database with other nodes; default: SQLite in the data folder");
  app.add_option("--config", options.configFile, "rules file; default: built-in development rules");
  app.add_option("--catalogue", options.catalogueDir, "client catalogue folder; default: the source tree's");
  app.add_option("--threads", options.ioThreads, "I/O threads; default: one per usable core")->check(CLI::Range(1, 64));
  app.add_option("--metrics-listen", metricsListen,
                 "address:port to serve /metrics on (port 0 picks one); default: not served");
  app.add_flag("--development-wechat", options.developmentWechat,
               "accept the rules' test WeChat codes (development machines only)");
  std::string sync = "full";
  app.add_option("--sync", sync,
                 "full: an acknowledged change survives a power loss (default); normal: only a killed process")
      ->check(CLI::IsMember({"full", "normal"}));
  bool printRules = false;
  long payoutDelayMs = 2000;
  app.add_option("--payout-delay-ms", payoutDelayMs, "simulated WeChat transfers: milliseconds before each is decided")
      ->check(CLI::Range(0L, 86400000L));
  app.add_option("--payout-fail-share", options.payoutFailShare, "simulated WeChat transfers: share that fail")
      ->check(CLI::Range(0.0, 1.0));
  app.add_flag("--print-rules", printRules, "print the built-in development rules (a template for --config) and exit");
  CLI11_PARSE(app, argc, argv);
  if (printRules) {
    std::cout << server::DevelopmentRulesText() << "\n";
    return 0;
  }
  if (options.dataDir.empty()) {
    std::cerr << "--data is required\n";
    return 2;
  }
  options.fullSync = sync == "full";
  options.payoutDelay = std::chrono::milliseconds(payoutDelayMs);

  int port = 0;
  if (!SplitAddress("--listen", listen, options.host, port)) return 2;
  options.port = static_cast<std::uint16_t>(port);
  if (!metricsListen.empty() && !SplitAddress("--metrics-listen", metricsListen, options.metricsHost, options.metricsPort)) {
    return 2;
  }

  // Logs go to stderr; stdout carries only the address line. A closed pipe on either must not
  // kill the server.
  spdlog::set_default_logger(spdlog::stderr_color_mt("lunaveo-server"));
  std::signal(SIGPIPE, SIG_IGN);

  // Block the stop signals before any thread starts, so only sigwait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  server::EmbeddedServer server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::cerr << "lunaveo-server: " << error << "\n";
    return 1;
  }
  // One line on stdout with the bound address, for scripts that started it on port 0 (and a
  // second with the metrics address when served).
  std::printf("listening %s\n", server.gameBaseAddress().c_str());
  if (server.metricsPort() != 0) std::printf("metrics http://%s:%u/metrics\n", options.metricsHost.c_str(), server.metricsPort());
  std::fflush(stdout);

  int received = 0;
  sigwait(&stopSignals, &received);
  spdlog::info("signal {}: stopping", received);
  server.Stop();
  return 0;
}
