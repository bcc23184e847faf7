// The check of a server address before a run: each wrong address is told apart from the
// others and from a right one, against real sockets on the loopback.
#include "client/net/server_check.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>

#include "client/net/wire/deployment_settings.h"
#include "server/embedded_server.h"

namespace {

// A loopback port with a listening socket that never accepts: connections queue, no answer.
class SilentPort {
 public:
  // The address keeps port 0, so the kernel picks a free one and getsockname reads it back. The
  // kernel completes handshakes for the queue by itself, so a client connects and then gets no
  // reply.
  SilentPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t size = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentPort() { Close(); }
  // Resetting fd_ lets the destructor call this again after an explicit close without closing a
  // descriptor twice. port_ is kept, so port() still answers afterwards.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The reference server and the foreign web server are started once and shared by the suite through
// static members, so a test here must leave both running.
class ServerCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wire::DeploymentSettings::SetCurrent(wire::DeploymentSettings::Defaults());
    std::random_device rd;
    dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                     ("lunaveo-server-check-" + std::to_string(rd())));
    server::EmbeddedServerOptions options;
    options.dataDir = dir_->string();
    reference_ = new server::EmbeddedServer(options);
    std::string error;
    ASSERT_TRUE(reference_->Start(&error)) << error;
    // Something else on HTTP: a web server that answers every path with a page.
    web_ = new httplib::Server;
    // The handler is registered for POST, and the table below expects "HTTP 200" in the reason, so
    // that case relies on the check asking by POST.
    web_->Post(".*", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body>hello</body></html>", "text/html");
    });
    // Binding apart from listening gives the port before the thread starts; listen_after_bind then
    // blocks, which is why it needs a thread of its own.
    webPort_ = web_->bind_to_any_port("127.0.0.1");
    webThread_ = new std::thread([] { web_->listen_after_bind(); });
    while (!web_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The order matters: stop() ends the listening loop, join() waits for the thread to leave web_,
  // and then both can be deleted. The reference server goes before its data directory, and the
  // error_code form of remove_all reports a failure without throwing.
  static void TearDownTestSuite() {
    web_->stop();
    webThread_->join();
    delete webThread_;
    delete web_;
    delete reference_;
    std::error_code ec;
    std::filesystem::remove_all(*dir_, ec);
    delete dir_;
  }

  static std::string Loopback(int port, const std::string& path = "/") {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  static inline std::filesystem::path* dir_ = nullptr;
  static inline server::EmbeddedServer* reference_ = nullptr;
  static inline httplib::Server* web_ = nullptr;
  static inline std::thread* webThread_ = nullptr;
  static inline int webPort_ = 0;
};

TEST_F(ServerCheckTest, EachWrongAddressIsNamedForWhatIsWrong) {
  using Kind = ServerCheck::Kind;
  SilentPort closed;
  const int closedPort = closed.port();
  closed.Close();  // nothing listens there any more
  // Must live until the loop below ends, as its destructor closes the port and the case would then
  // be refused instead of timing out.
  SilentPort silent;
  struct Case {
    const char* name;
    Kind kind;
    std::string address;
    std::string expect;  // a part of the reason; empty: the address is right
  };
  const Case cases[] = {
      {"the game server", Kind::Game, reference_->gameBaseAddress(), ""},
      {"the report server", Kind::Report, reference_->reportBaseAddress(), ""},
      {"not a URL", Kind::Game, "localhost:8080/", "not an http:// or https:// address"},
      {"no host", Kind::Game, "http:///", "no host"},
      {"no final slash", Kind::Game, Loopback(reference_->port(), ""), "must end in \"/\""},
      {"report server given as game server", Kind::Game, reference_->reportBaseAddress(), "report server's address"},
      {"game server given as report server", Kind::Report, reference_->gameBaseAddress(), "game server's address"},
      {"game server under a wrong base", Kind::Game, Loopback(reference_->port(), "/v2/"), "not under this base"},
      {"nothing listens", Kind::Game, Loopback(closedPort), "connection refused"},
      {"never answers", Kind::Report, Loopback(silent.port()), "time-out"},
      {"another kind of web server", Kind::Game, Loopback(webPort_), "not a Lunaveo game server (HTTP 200"},
      {"another kind of web server for reports", Kind::Report, Loopback(webPort_), "not a Lunaveo report server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string why = ServerCheck::Check(c.kind, c.address, 1);
    // An empty string is found in every string, so a right address needs its own comparison with
    // "", or an unexpected reason would pass.
    if (c.expect.empty()) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.expect), std::string::npos) << why;
    }
  }
}

}  // namespace
