#include "tools/lunaveo/embedded_play_server.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include <spdlog/spdlog.h>

#include "server/embedded_server.h"
#include "server/rules/rules_config.h"

namespace {

class EmbeddedLocalServer final : public LocalServer {
 public:
  explicit EmbeddedLocalServer(server::EmbeddedServerOptions options) : server_(std::move(options)) {}
  ~EmbeddedLocalServer() override { server_.Stop(); }

  bool Start(std::string* error) { return server_.Start(error); }
  std::string gameBaseAddress() const override { return server_.gameBaseAddress(); }
  std::string reportBaseAddress() const override { return server_.reportBaseAddress(); }
  int64_t CountReports(const std::string& kind) const override { return server_.CountReports(kind); }

 private:
  server::EmbeddedServer server_;
};

}  // namespace

LocalServerStarter EmbeddedPlayServer() {
  return [](const LocalServerRequest& request, std::string* error) -> std::unique_ptr<LocalServer> {
    // The in-process server's start-up lines, the development-key notice included, speak to
    // whoever deploys a server; a player running the game needs only its errors.
    spdlog::default_logger()->set_level(spdlog::level::err);
    server::EmbeddedServerOptions options;
    options.dataDir = request.dataDir;
    options.seed = request.seed;
    options.clock = request.clock;
    if (!request.rulesFile.empty()) options.configFile = request.rulesFile;
    if (request.maxLives > 0) {
      // The run's rules with a shorter bar of lives, written beside the server's data.
      // Every player then pays lives: the "B" group of "cost_life" would start levels free.
      nlohmann::json rules;
      if (request.rulesFile.empty()) {
        rules = nlohmann::json::parse(server::DevelopmentRulesText());
      } else {
        std::ifstream in(request.rulesFile);
        rules = nlohmann::json::parse(in, nullptr, false);
        if (rules.is_discarded()) {
          if (error) *error = "the rules file " + request.rulesFile + " is not JSON";
          return nullptr;
        }
      }
      rules["config"]["life"]["max"] = request.maxLives;
      rules["accounts"]["abtests"]["cost_life"] = nlohmann::json::array({"A"});
      std::error_code ec;
      std::filesystem::create_directories(request.dataDir, ec);
      const auto file = std::filesystem::path(request.dataDir) / "rules.json";
      std::ofstream(file) << rules.dump(2);
      options.configFile = file.string();
    }
    options.developmentWechat = true;  // a local run, keys and codes of development
    auto local = std::make_unique<EmbeddedLocalServer>(std::move(options));
    if (!local->Start(error)) return nullptr;
    return local;
  };
}
