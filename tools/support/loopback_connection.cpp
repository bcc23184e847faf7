/*
 * Opens a TCP socket to loopback, writes request bytes and cuts answers out of one growing buffer.
 * ReadAnswer calls Fill until the buffer holds a full header block, then until it holds the body
 * too. Bytes stay buffered between calls, so a read that timed out can be resumed and early bytes
 * of a next answer are kept.
 */
#include "tools/support/loopback_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tools_support {

LoopbackConnection::LoopbackConnection(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

LoopbackConnection::~LoopbackConnection() {
  if (fd_ >= 0) close(fd_);
}

bool LoopbackConnection::Send(const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    // send may take only part of the data, so the loop resumes at the first unsent byte.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process.
    ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

LoopbackConnection::Outcome LoopbackConnection::ReadAnswer(std::chrono::milliseconds deadline, int& status,
                                                           std::string& body) {
  // One fixed end time is shared by every Fill below, so a slow trickle of bytes can't extend the
  // wait.
  auto until = std::chrono::steady_clock::now() + deadline;
  std::size_t headerEnd;
  while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (auto o = Fill(until); o != Outcome::kAnswered) return o;
  }
  // The status code follows the nine characters of "HTTP/1.1 ".
  status = std::atoi(buffer_.c_str() + 9);
  std::string head = buffer_.substr(0, headerEnd);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t length = 0;
  auto at = head.find("\r\ncontent-length:");
  // 17 is the length of the matched text, CRLF included; strtoul skips the space after it. Without
  // the header, length stays 0 and the body is empty.
  if (at != std::string::npos) length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
  while (buffer_.size() < headerEnd + 4 + length) {
    if (auto o = Fill(until); o != Outcome::kAnswered) return o;
  }
  body = buffer_.substr(headerEnd + 4, length);
  buffer_.erase(0, headerEnd + 4 + length);
  return Outcome::kAnswered;
}

bool LoopbackConnection::RoundTrip(const std::string& request, std::string& body, int& status) {
  // A load tool waits as long as the answer takes; a day stands for "no deadline".
  return Send(request) && ReadAnswer(std::chrono::hours(24), status, body) == Outcome::kAnswered;
}

// Here kAnswered means only that some bytes arrived, not a whole answer.
LoopbackConnection::Outcome LoopbackConnection::Fill(std::chrono::steady_clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
  if (left <= 0) return Outcome::kTimedOut;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30))) <= 0) return Outcome::kTimedOut;
  char chunk[16384];
  ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
  if (n <= 0) return Outcome::kClosed;
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return Outcome::kAnswered;
}

}  // namespace tools_support
