// The reference server as a child process, for tests that must restart it or put a network
// between it and the client.
//
// It runs `lunaveo-server --listen 127.0.0.1:0 --data DIR`, learns the port from the address
// line the server prints, and can kill and start it again on the same data folder, as a
// crash and a supervisor's restart would.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tests_support {

class ServerProcess {
 public:
  // `arguments` follow the listen and data ones; the server's log goes to `logFile` (none
  // when empty).
  ServerProcess(std::string binary, std::string dataDir, std::vector<std::string> arguments = {},
                std::string logFile = {});
  ~ServerProcess();  // stops the server gracefully
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the server; the port it listens on, or 0 when it did not come up.
  int Start();
  // SIGTERM and wait: the server answers what it is handling and closes its database. Answers
  // its exit status, or the signal that ended it negated; -1000 when it was not running.
  int Stop();
  // Whether the server is still up; one that ended by itself (a crash) keeps its status for
  // exitStatus().
  bool Running();
  int exitStatus() const { return exitStatus_; }
  // SIGKILL and start again: whatever was not committed is lost, as in a crash.
  int Restart();
  int Port() const { return port_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  void Wait();

  std::string binary_;
  std::string dataDir_;
  std::vector<std::string> arguments_;
  std::string logFile_;
  pid_t pid_ = -1;
  int port_ = 0;
  int exitStatus_ = -1000;
};

}  // namespace tests_support
