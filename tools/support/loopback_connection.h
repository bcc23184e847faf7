// LoopbackConnection: one blocking keep-alive HTTP/1.1 connection to a server on 127.0.0.1,
// sending raw bytes (so malformed requests too) and reading whole answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tools_support {

class LoopbackConnection {
 public:
  explicit LoopbackConnection(int port);
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  bool ok() const { return fd_ >= 0; }

  // Sends every byte; false when the connection broke.
  bool Send(const std::string& bytes);

  enum class Outcome { kAnswered, kClosed, kTimedOut };
  // Reads one answer: its status and its body (framed by Content-Length).
  Outcome ReadAnswer(std::chrono::milliseconds deadline, int& status, std::string& body);

  // Sends the raw request and reads one whole answer; false on any transport fault.
  bool RoundTrip(const std::string& request, std::string& body, int& status);

 private:
  Outcome Fill(std::chrono::steady_clock::time_point until);

  int fd_ = -1;
  std::string buffer_;
};

}  // namespace tools_support
