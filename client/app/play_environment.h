// PlayEnvironment: the data folder and servers of one window run, from its options: the
// folder named (or LUNAVEO_DATA, or a fresh temporary one), and the given server addresses or
// a local server started in it, written into the deployment settings. When it goes, the local
// server stops and a folder made for this run alone is removed.
#pragma once

#include <memory>
#include <string>

#include "client/app/play_session.h"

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
