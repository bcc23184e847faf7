/*
 * Settles the data folder first, then the server addresses, and publishes the settings last, so a
 * failed Prepare leaves the current ones untouched. The caller keeps the returned object for as
 * long as the run needs its server or folder.
 */
#include "client/app/play_environment.h"

#include <cstdlib>
#include <filesystem>

#include "client/net/wire/deployment_settings.h"

std::unique_ptr<PlayEnvironment> PlayEnvironment::Prepare(const PlayOptions& options, std::string* error) {
  if (options.gameServer.empty() && !options.startServer) {
    *error = "no game server address given";
    return nullptr;
  }
  std::unique_ptr<PlayEnvironment> env(new PlayEnvironment());
  env->dataDir_ = PlaySession::DataFolder(options);
  // A folder made for this run alone is removed with it; one the caller named is kept.
  env->ownsDataDir_ = options.dataDir.empty() && std::getenv("LUNAVEO_DATA") == nullptr;

  wire::DeploymentSettings settings = wire::DeploymentSettings::FromProcessEnvironment();
  if (!options.gameServer.empty()) {
    settings.gameServerBaseUrl = options.gameServer;
    // The suffix is appended as is, so gameServer must end in "/": "host/" gives "host/report/",
    // but "host" gives "hostreport/".
    settings.reportServerBaseUrl = options.reportServer.empty() ? options.gameServer + "report/" : options.reportServer;
  } else {
    std::string why;
    LocalServerRequest request{(std::filesystem::path(env->dataDir_) / "server").string(), options.seed};
    request.rulesFile = options.rulesFile;
    env->local_ = options.startServer(request, &why);
    if (!env->local_) {
      *error = "the embedded server did not start: " + why;
      // Dropping env here runs the destructor, which removes a folder this run owns.
      return nullptr;
    }
    settings.gameServerBaseUrl = env->local_->gameBaseAddress();
    settings.reportServerBaseUrl = env->local_->reportBaseAddress();
  }
  settings.dataDir = env->dataDir_;
  wire::DeploymentSettings::SetCurrent(settings);
  return env;
}

PlayEnvironment::~PlayEnvironment() {
  // Members are destroyed only after this body, so the server, whose folder lies inside dataDir_,
  // must be stopped explicitly before the removal.
  local_.reset();
  if (ownsDataDir_) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
}
