#pragma once
// Drives scripts/cluster.sh for tests: a private PostgreSQL cluster (and, when asked, server
// nodes behind nginx) in a fresh temporary folder, stopped and removed when the object goes.
// Tests that need it skip when the PostgreSQL server binaries are not installed.

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace lunaveo_test {

inline std::string ClusterScriptPath() {
  if (const char* root = std::getenv("LUNAVEO_SOURCE_DIR"); root && *root) {
    return std::string(root) + "/scripts/cluster.sh";
  }
  return LUNAVEO_CLUSTER_SCRIPT;
}

// Empty when a cluster can be started here, else why not.
inline std::string ClusterUnavailable() {
  if (std::system("command -v pg_config >/dev/null 2>&1 && test -x \"$(pg_config --bindir)/initdb\"") != 0 &&
      std::system("ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1") != 0) {
    return "PostgreSQL server binaries (initdb, pg_ctl) are not installed";
  }
  if (std::system("command -v nginx >/dev/null 2>&1") != 0) return "nginx is not installed";
  return {};
}

class ClusterScript {
 public:
  // `nodes` = 0 starts only the database. `extra` goes to the script as it stands.
  explicit ClusterScript(int nodes, const std::string& extra = {}) {
    char folder[] = "/tmp/lunaveo-cluster-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
    dir_ = folder;
    if (Run("start", "--nodes " + std::to_string(nodes) + " " + extra) != 0) {
      Stop();
      throw std::runtime_error("cluster.sh start failed");
    }
  }
  ~ClusterScript() { Stop(); }
  ClusterScript(const ClusterScript&) = delete;
  ClusterScript& operator=(const ClusterScript&) = delete;

  // Runs a command of the script on this cluster; answers its exit status.
  int Run(const std::string& command, const std::string& args = {}) const {
    std::string line = "bash '" + ClusterScriptPath() + "' " + command + " '" + dir_.string() + "' " + args;
    if (command != "stop") line += " >>'" + (dir_ / "script.log").string() + "' 2>&1";
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string storeUrl() const { return Read("store-url"); }
  std::uint16_t nginxPort() const { return static_cast<std::uint16_t>(std::stoi(Read("nginx.port"))); }
  std::uint16_t nodePort(int i) const {
    return static_cast<std::uint16_t>(std::stoi(Read("node-" + std::to_string(i) + ".port")));
  }
  pid_t nodePid(int i) const { return static_cast<pid_t>(std::stoi(Read("node-" + std::to_string(i) + ".pid"))); }
  const std::filesystem::path& dir() const { return dir_; }
  std::string log() const { return Read("script.log"); }

  void Stop() {
    if (dir_.empty()) return;
    Run("stop");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
  }

 private:
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::string line;
    std::getline(in, line);
    return line;
  }

  std::filesystem::path dir_;
};

}  // namespace lunaveo_test
