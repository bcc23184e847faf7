#include "tools/lunaveo/embedded_play_server.h"

#include <spdlog/spdlog.h>

#include "server/embedded_server.h"

namespace {

class EmbeddedLocalServer final : public LocalServer {
 public:
  explicit EmbeddedLocalServer(server::EmbeddedServerOptions options) : server_(std::move(options)) {}
  ~EmbeddedLocalServer() override { server_.Stop(); }

  bool Start(std::string* error) { return server_.Start(error); }
  std::string gameBaseAddress() const override { return server_.gameBaseAddress(); }
  std::string reportBaseAddress() const override { return server_.reportBaseAddress(); }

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
    options.developmentWechat = true;  // a local run, keys and codes of development
    auto local = std::make_unique<EmbeddedLocalServer>(std::move(options));
    if (!local->Start(error)) return nullptr;
    return local;
  };
}
