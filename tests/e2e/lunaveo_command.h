// Running the built `lunaveo` binary from an end-to-end test, a fresh folder for its data, and
// reading what its exploring visits printed.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <system_error>
#include <utility>

struct CommandRun {
  int exitCode = -1;
  std::string output;
};

// Runs a command line and keeps its exit code and everything it printed (stderr too).
inline CommandRun RunCommand(const std::string& binary, const std::string& args) {
  CommandRun run;
  const std::string command = binary + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Appended to a seeded run checked against one server day's limits, or compared line by line
// with another: its clock starts at noon of a server day (2027-01-06 12:00 in the development
// rules' UTC+8), so it never crosses midnight, wherever the machine's clock stands.
inline const std::string kStartAtNoon = " --start-at 1799208000";

inline CommandRun RunLunaveo(const std::string& args) { return RunCommand(LUNAVEO_BINARY, args); }

// A folder of the test's own under the system's temporary folder, removed when it goes out of
// scope, so a test that stops at a failed ASSERT leaves nothing behind either.
class ScratchFolder : public std::filesystem::path {
 public:
  explicit ScratchFolder(std::filesystem::path dir) : std::filesystem::path(std::move(dir)) {
    std::filesystem::create_directories(*this);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(*this, ec);
  }
};

inline ScratchFolder FreshFolder() {
  std::random_device rd;
  return ScratchFolder(std::filesystem::temp_directory_path() / ("lunaveo-e2e-" + std::to_string(rd())));
}

// Server path -> answers with code 0, from a run's "explored:" lines.
inline std::map<std::string, int> Explored(const std::string& output) {
  static const std::regex line(R"(explored: (\S+) answered (\d+) times? with code 0)");
  std::map<std::string, int> answered;
  for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it) {
    answered[(*it)[1]] = std::stoi((*it)[2]);
  }
  return answered;
}
