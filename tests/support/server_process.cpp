// ServerProcess: spawning, the address line, kill and restart.
#include "tests/support/server_process.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tests_support {

ServerProcess::ServerProcess(std::string binary, std::string dataDir, std::vector<std::string> arguments,
                             std::string logFile)
    : binary_(std::move(binary)),
      dataDir_(std::move(dataDir)),
      arguments_(std::move(arguments)),
      logFile_(std::move(logFile)) {}

ServerProcess::~ServerProcess() { Stop(); }

// Returns the port once the server has announced its address, or 0 on failure. While a child is
// recorded it starts nothing and returns the known port.
int ServerProcess::Start() {
  if (pid_ > 0) return port_;
  int out[2];
  // Close-on-exec keeps both original pipe ends out of the server; the copy that dup2 places on
  // its stdout stays open.
  if (::pipe2(out, O_CLOEXEC) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The server's log lines would drown the test's own output.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile_.empty() ? "/dev/null" : logFile_.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::vector<std::string> args = {binary_, "--listen", "127.0.0.1:0", "--data", dataDir_};
  args.insert(args.end(), arguments_.begin(), arguments_.end());
  // These pointers refer to the strings in args, which must not change until the spawn is done.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, binary_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The parent's write end is closed by now, so the read below ends if the server exits before
  // printing a line.
  if (spawned != 0) {
    pid_ = -1;
    ::close(out[0]);
    return 0;
  }
  // The first line is "listening http://127.0.0.1:PORT/"; the pipe then stays unread.
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  port_ = 0;
  if (std::sscanf(line.c_str(), "listening http://127.0.0.1:%d/", &port_) != 1) {
    port_ = 0;
    ::kill(pid_, SIGKILL);
    Wait();
  }
  return port_;
}

void ServerProcess::Wait() {
  if (pid_ <= 0) return;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // A normal exit keeps its code, and death by signal is stored negated: exit 3 gives 3, signal 9
  // gives -9.
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  pid_ = -1;
}

int ServerProcess::Stop() {
  // A value no signal or exit code can produce, meaning there was no child to stop.
  if (pid_ <= 0) return -1000;
  ::kill(pid_, SIGTERM);
  Wait();
  return exitStatus_;
}

bool ServerProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // WNOHANG makes this a poll: 0 means still running. A child that has ended is reaped here, so
  // Stop() afterwards returns -1000.
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  pid_ = -1;
  return false;
}

int ServerProcess::Restart() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    // Clears pid_, without which Start() would return the old port and spawn nothing.
    Wait();
  }
  return Start();
}

}  // namespace tests_support
