// FaultProxy: accept loop, per-connection forwarding and the seeded fault draws.
#include "tests/support/fault_proxy.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace tests_support {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

namespace {

// Upstream answers slower than this count as a lost server; the client's own time-out is 15 s.
constexpr int kUpstreamTimeoutSeconds = 20;

uint64_t SplitMix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The faults drawn for one request, all at once, so their order of use cannot shift the draws.
struct Draw {
  int delayMs = 0;
  int answerDelayMs = 0;
  bool stall = false;
  bool reorder = false;
  bool drop = false;
  bool duplicate = false;
  bool refuse = false;
  bool restart = false;
};

Draw DrawFor(const FaultPlan& plan, int64_t arrival, bool faulty) {
  Draw draw;
  std::mt19937_64 rng(SplitMix(plan.seed ^ SplitMix(static_cast<uint64_t>(arrival))));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> jitterDraw(0, std::max(plan.jitterMs, 0));
  const int jitter = jitterDraw(rng);
  draw.answerDelayMs = jitterDraw(rng);
  const double stall = unit(rng), reorder = unit(rng), drop = unit(rng), duplicate = unit(rng),
               refuse = unit(rng), restart = unit(rng);
  draw.delayMs = plan.latencyMs + jitter;
  if (!faulty) return draw;
  draw.stall = stall < plan.stall;
  draw.reorder = reorder < plan.reorder;
  draw.drop = drop < plan.dropAnswer;
  draw.duplicate = duplicate < plan.duplicate;
  draw.refuse = refuse < plan.refuse;
  draw.restart = restart < plan.restart;
  if (draw.stall) draw.delayMs += plan.stallMs;
  return draw;
}

// The test starts the client and the server as child processes; a socket they inherited
// would outlive its close here (a listener would keep listening through a refusal).
void KeepFromChildren(int fd) { ::fcntl(fd, F_SETFD, FD_CLOEXEC); }

void SetReceiveTimeout(int fd, int seconds) {
  timeval tv{};
  tv.tv_sec = seconds;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

HttpResponse BadGateway(unsigned version) {
  HttpResponse res{http::status::bad_gateway, version};
  res.set(http::field::content_type, "text/html");
  res.body() = "<html><body>502 Bad Gateway</body></html>";
  return res;
}

}  // namespace

struct FaultProxy::Impl {
  asio::io_context io;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::atomic<int> port{0};
  std::atomic<int> upstreamPort{0};
  RestartHook restartHook;
  // LUNAVEO_PROXY_TRACE=1 prints one line per request with its draws, to follow a failed seed.
  const bool trace = std::getenv("LUNAVEO_PROXY_TRACE") != nullptr;

  mutable std::mutex mutex;  // guards everything below
  std::condition_variable changed;
  FaultPlan plan;
  FaultCounts counts;
  int64_t arrivals = 0;
  int64_t lastForwarded = 0;  // highest arrival number already handed to the server
  int64_t lastRestartAt = -1000000;
  bool restarting = false;
  Clock::time_point refuseUntil{};
  bool stopping = false;
  int active = 0;             // connection threads still running
  std::set<int> openSockets;  // client and upstream descriptors, shut down on stop

  std::thread acceptThread;

  void Register(int fd) {
    std::lock_guard lock(mutex);
    openSockets.insert(fd);
  }
  void Unregister(int fd) {
    std::lock_guard lock(mutex);
    openSockets.erase(fd);
  }

  bool Faulty(const std::string& target) const {
    if (plan.faultyPaths.empty()) return true;
    return std::any_of(plan.faultyPaths.begin(), plan.faultyPaths.end(),
                       [&](const std::string& prefix) { return target.rfind(prefix, 0) == 0; });
  }

  bool Listen(unsigned short on) {
    boost::system::error_code ec;
    auto next = std::make_unique<tcp::acceptor>(io);
    next->open(tcp::v4(), ec);
    if (ec) return false;
    KeepFromChildren(next->native_handle());
    next->set_option(asio::socket_base::reuse_address(true), ec);
    next->bind(tcp::endpoint(asio::ip::make_address("127.0.0.1"), on), ec);
    if (ec) {
      if (trace && port != 0) std::fprintf(stderr, "proxy: bind: %s\n", ec.message().c_str());
      return false;
    }
    next->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      if (trace) std::fprintf(stderr, "proxy: listen: %s\n", ec.message().c_str());
      return false;
    }
    port = next->local_endpoint().port();
    acceptor = std::move(next);
    return true;
  }

  // The port lies below the kernel's ephemeral range (32768 up by default), so that while
  // connections are refused no outgoing connection can take it and block listening again.
  bool OpenAcceptor() {
    if (port != 0) return Listen(static_cast<unsigned short>(port.load()));
    std::random_device entropy;
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (Listen(static_cast<unsigned short>(pick(entropy)))) return true;
    }
    return Listen(0);
  }

  void AcceptLoop() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        if (stopping) return;
        const bool refusing = Clock::now() < refuseUntil;
        lock.unlock();
        if (refusing) {
          // Closed, the port answers connection attempts with a refusal, as a server that is
          // down does.
          if (acceptor) acceptor.reset();
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        if (!acceptor && !OpenAcceptor()) {
          if (trace) std::fprintf(stderr, "proxy: cannot listen again on %d\n", port.load());
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
      }
      pollfd pfd{acceptor->native_handle(), POLLIN, 0};
      if (::poll(&pfd, 1, 10) <= 0) continue;
      boost::system::error_code ec;
      auto socket = std::make_shared<tcp::socket>(io);
      acceptor->accept(*socket, ec);
      if (ec) continue;
      KeepFromChildren(socket->native_handle());
      std::lock_guard lock(mutex);
      if (stopping) return;
      ++active;
      ++counts.connections;
      openSockets.insert(socket->native_handle());
      std::thread([this, socket]() mutable { Serve(std::move(socket)); }).detach();
    }
  }

  // A request that could not reach the server releases the requests held for it all the same.
  std::optional<HttpResponse> Unsent(int64_t arrival) {
    MarkForwarded(arrival);
    return std::nullopt;
  }

  // Sends the request on a new connection and reads the whole answer.
  std::optional<HttpResponse> Forward(HttpRequest request, int64_t arrival) {
    boost::system::error_code ec;
    tcp::socket upstream(io);
    upstream.open(tcp::v4(), ec);
    if (ec) return Unsent(arrival);
    KeepFromChildren(upstream.native_handle());
    upstream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                                   static_cast<unsigned short>(upstreamPort.load())),
                     ec);
    if (ec) return Unsent(arrival);
    const int fd = upstream.native_handle();
    SetReceiveTimeout(fd, kUpstreamTimeoutSeconds);
    Register(fd);
    request.keep_alive(false);
    http::write(upstream, request, ec);
    MarkForwarded(arrival);
    std::optional<HttpResponse> answer;
    if (!ec) {
      boost::beast::flat_buffer buffer;
      HttpResponse res;
      http::read(upstream, buffer, res, ec);
      if (!ec || ec == http::error::end_of_stream) answer = std::move(res);
    }
    Unregister(fd);
    upstream.close(ec);
    return answer;
  }

  // Waits until a request that arrived later was forwarded, or the window ends.
  void HoldForOvertaker(int64_t arrival, int windowMs) {
    std::unique_lock lock(mutex);
    const bool overtaken = changed.wait_for(lock, std::chrono::milliseconds(windowMs),
                                            [&]() { return stopping || lastForwarded > arrival; });
    if (!overtaken) return;
    ++counts.reordered;
    lock.unlock();
    // The overtaker's bytes are in the server's socket; give it a moment to read them first.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  void MarkForwarded(int64_t arrival) {
    std::lock_guard lock(mutex);
    lastForwarded = std::max(lastForwarded, arrival);
    changed.notify_all();
  }

  void MaybeRestart(int64_t arrival) {
    {
      std::lock_guard lock(mutex);
      if (!restartHook || restarting || arrival - lastRestartAt < plan.minRestartGap) return;
      restarting = true;
      lastRestartAt = arrival;
    }
    const int next = restartHook();
    std::lock_guard lock(mutex);
    restarting = false;
    ++counts.restarts;
    if (next > 0) upstreamPort = next;
  }

  // Handles one request; false when the client connection must end.
  bool HandleOne(tcp::socket& client, HttpRequest request) {
    FaultPlan current;
    int64_t arrival = 0;
    {
      std::lock_guard lock(mutex);
      current = plan;
      arrival = ++arrivals;
      ++counts.requests;
    }
    const bool faulty = Faulty(std::string(request.target()));
    const Draw draw = DrawFor(current, arrival, faulty);
    if (draw.stall) {
      std::lock_guard lock(mutex);
      ++counts.stalled;
    }
    if (draw.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(draw.delayMs));
    if (draw.reorder) HoldForOvertaker(arrival, current.reorderWindowMs);
    // The restart runs while the request is on its way, so the kill can land before the
    // server sees it, while it handles it, or after it committed and before it answered.
    std::thread restart;
    if (draw.restart) restart = std::thread([this, arrival]() { MaybeRestart(arrival); });

    std::thread copy;
    std::optional<HttpResponse> copyAnswer;
    if (draw.duplicate) {
      {
        std::lock_guard lock(mutex);
        ++counts.duplicated;
      }
      copy = std::thread([this, request, arrival, &copyAnswer]() { copyAnswer = Forward(request, arrival); });
    }
    std::optional<HttpResponse> answer = Forward(request, arrival);
    if (copy.joinable()) copy.join();
    if (restart.joinable()) restart.join();
    if (!answer) answer = std::move(copyAnswer);
    if (trace) {
      std::fprintf(stderr, "proxy #%lld %s delay %d%s%s%s%s%s%s -> %s\n", static_cast<long long>(arrival),
                   std::string(request.target()).c_str(), draw.delayMs, draw.stall ? " stall" : "",
                   draw.reorder ? " reorder" : "", draw.restart ? " restart" : "", draw.duplicate ? " dup" : "",
                   draw.refuse ? " refuse" : "", draw.drop ? " drop" : "",
                   answer ? std::to_string(answer->result_int()).c_str() : "none");
    }

    if (draw.refuse) {
      std::lock_guard lock(mutex);
      ++counts.refusals;
      refuseUntil = Clock::now() + std::chrono::milliseconds(current.refuseMs);
    }
    if (draw.drop && answer) {
      std::lock_guard lock(mutex);
      ++counts.dropped;
      return false;  // the server did the work; the client never hears of it
    }

    if (draw.answerDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(draw.answerDelayMs));
    const bool keepAlive = request.keep_alive() && !current.closeAfterOne && answer.has_value();
    HttpResponse out;
    if (answer) {
      out = std::move(*answer);
    } else {
      std::lock_guard lock(mutex);
      ++counts.upstreamFailures;
      out = BadGateway(request.version());
    }
    out.version(request.version());
    out.chunked(false);
    out.keep_alive(keepAlive);
    out.prepare_payload();
    boost::system::error_code ec;
    http::write(client, out, ec);
    return !ec && keepAlive;
  }

  void Serve(std::shared_ptr<tcp::socket> client) {
    const int fd = client->native_handle();
    boost::beast::flat_buffer buffer;
    for (;;) {
      HttpRequest request;
      boost::system::error_code ec;
      http::read(*client, buffer, request, ec);
      if (ec) break;
      if (!HandleOne(*client, std::move(request))) break;
    }
    boost::system::error_code ec;
    client->shutdown(tcp::socket::shutdown_both, ec);
    Unregister(fd);
    client->close(ec);
    // The socket belongs to the io_context, which the destructor frees once `active` is 0.
    client.reset();
    std::lock_guard lock(mutex);
    --active;
    changed.notify_all();
  }
};

FaultProxy::FaultProxy(int upstreamPort, FaultPlan plan, RestartHook restart) : impl_(std::make_unique<Impl>()) {
  impl_->upstreamPort = upstreamPort;
  impl_->plan = std::move(plan);
  impl_->restartHook = std::move(restart);
  impl_->OpenAcceptor();
  impl_->acceptThread = std::thread([this]() { impl_->AcceptLoop(); });
}

FaultProxy::~FaultProxy() {
  std::unique_lock lock(impl_->mutex);
  impl_->stopping = true;
  for (int fd : impl_->openSockets) ::shutdown(fd, SHUT_RDWR);
  impl_->changed.notify_all();
  lock.unlock();
  impl_->acceptThread.join();
  lock.lock();
  impl_->changed.wait(lock, [this]() { return impl_->active == 0; });
}

int FaultProxy::Port() const { return impl_->port; }
std::string FaultProxy::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port()) + "/"; }
void FaultProxy::SetUpstreamPort(int port) { impl_->upstreamPort = port; }

void FaultProxy::SetPlan(FaultPlan plan) {
  std::lock_guard lock(impl_->mutex);
  impl_->plan = std::move(plan);
}

FaultCounts FaultProxy::Counts() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->counts;
}

}  // namespace tests_support
