// Boost.Beast behind HttpService. One io_context shared by the I/O threads; one session object
// per connection, reading one request at a time (HTTP/1.1 keep-alive, no pipelining needed).
#include "server/http/http_service.h"

#include <utility>  // asio's awaitable support wants it before the Boost headers under g++ 12

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

const std::string* HttpRequest::Header(const std::string& lowerName) const {
  for (const auto& [name, value] : headers) {
    if (name == lowerName) return &value;
  }
  return nullptr;
}

struct HttpReply::State {
  Deliver deliver;
  std::atomic<bool> answered{false};

  void Give(HttpResponse response) {
    if (answered.exchange(true)) return;
    deliver(std::move(response));
  }
  ~State() {
    if (answered) return;
    HttpResponse failure;
    failure.status = 500;
    failure.body = "{\"code\":500,\"message\":\"internal error\"}";
    Give(std::move(failure));
  }
};

HttpReply::HttpReply(Deliver deliver) : state_(std::make_shared<State>()) {
  state_->deliver = std::move(deliver);
}

void HttpReply::operator()(HttpResponse response) const { state_->Give(std::move(response)); }

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string ErrorBody(int status, const char* message) {
  return "{\"code\":" + std::to_string(status) + ",\"message\":\"" + message + "\"}";
}

// The refusal a parse error stands for; nullopt when the peer merely went away.
std::optional<HttpStats::Refusal> RefusalOf(const beast::error_code& ec) {
  if (ec == beast::error::timeout) return HttpStats::kTimeout;
  if (ec.category() != http::make_error_code(http::error::bad_method).category()) return std::nullopt;
  switch (static_cast<http::error>(ec.value())) {
    case http::error::bad_method:
    case http::error::bad_target: return HttpStats::kRequestLine;
    case http::error::bad_version: return HttpStats::kVersion;
    case http::error::bad_line_ending:
    case http::error::bad_field:
    case http::error::bad_value:
    case http::error::bad_obs_fold: return HttpStats::kHeaderSyntax;
    case http::error::bad_content_length: return HttpStats::kContentLength;
    case http::error::bad_transfer_encoding: return HttpStats::kTransferEncoding;
    case http::error::bad_chunk:
    case http::error::bad_chunk_extension: return HttpStats::kChunk;
    case http::error::header_limit: return HttpStats::kHeaderTooLarge;
    case http::error::body_limit: return HttpStats::kBodyTooLarge;
    default: return std::nullopt;  // end_of_stream, partial_message, ...
  }
}

// Lets a repeated fault write a line at most every few seconds instead of once per event.
class LogThrottle {
 public:
  // True when a line may be written now; *skipped gets how many were held back since.
  bool Allow(std::uint64_t* skipped) {
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    auto last = last_.load();
    if (last != 0 && now - last < std::chrono::steady_clock::duration(std::chrono::seconds(10)).count()) {
      ++held_;
      return false;
    }
    if (!last_.compare_exchange_strong(last, now)) {
      ++held_;
      return false;
    }
    *skipped = held_.exchange(0);
    return true;
  }

 private:
  std::atomic<std::chrono::steady_clock::rep> last_{0};
  std::atomic<std::uint64_t> held_{0};
};

}  // namespace

const char* HttpStats::Name(Refusal kind) {
  static constexpr std::array<const char*, kRefusalCount> kNames = {
      "request_line", "version", "unsupported_version", "header_syntax", "host", "content_length",
      "transfer_encoding", "chunk", "header_too_large", "body_too_large", "timeout",
      "method_not_allowed"};
  return kNames[kind];
}

int HttpStats::Status(Refusal kind) {
  switch (kind) {
    case kUnsupportedVersion: return 505;
    case kHeaderTooLarge: return 431;
    case kBodyTooLarge: return 413;
    case kTimeout: return 0;  // closed without an answer
    case kMethodNotAllowed: return 405;
    default: return 400;
  }
}

void HttpStats::Refused(Refusal kind, const std::string& remote, const std::string& detail) {
  refused_[kind].fetch_add(1, std::memory_order_relaxed);
  if (logged_[kind].exchange(true)) return;
  int status = Status(kind);
  spdlog::warn("refused a request from {} ({}: {}) {}; further ones of this kind are only counted in /metrics",
               remote, Name(kind), detail, status ? "with HTTP " + std::to_string(status) : std::string("by closing"));
}

std::string HttpStats::Render() const {
  std::string out;
  auto counter = [&](const char* name, const char* help, const char* type, auto value) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" + name + " " +
           std::to_string(value) + "\n";
  };
  counter("lunaveo_http_connections_open", "Connections open now.", "gauge", openConnections.load());
  counter("lunaveo_http_connections_accepted_total", "Connections accepted.", "counter", acceptedConnections.load());
  counter("lunaveo_http_connection_limit_reached_total", "Times accepting paused at the connection limit.",
          "counter", connectionLimitReached.load());
  counter("lunaveo_http_idle_connections_closed_total", "Idle connections closed to make room for new ones.",
          "counter", idleConnectionsClosed.load());
  counter("lunaveo_http_accept_errors_total", "Failed accepts (such as descriptors exhausted).", "counter",
          acceptErrors.load());
  out += "# HELP lunaveo_http_refused_total Requests refused for their form, by kind.\n";
  out += "# TYPE lunaveo_http_refused_total counter\n";
  for (int kind = 0; kind < kRefusalCount; ++kind) {
    int status = Status(static_cast<Refusal>(kind));
    out += std::string("lunaveo_http_refused_total{kind=\"") + Name(static_cast<Refusal>(kind)) + "\",status=\"" +
           (status ? std::to_string(status) : std::string("none")) + "\"} " + std::to_string(refused_[kind].load()) + "\n";
  }
  return out;
}

struct HttpService::Impl {
  class Session;

  // How long a connection must have waited for a request before it counts as idle, and how
  // often a service at its limit looks for one again.
  static constexpr std::chrono::milliseconds kReclaimAfter{100};

  explicit Impl(HttpStats& s) : stats(s) {}

  HttpStats& stats;
  std::vector<std::thread> threads;
  AsyncHandler handler;
  HttpLimits limits;
  std::uint16_t boundPort = 0;
  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};

  std::mutex mutex;
  std::condition_variable idle;
  std::unordered_set<Session*> sessions;  // guarded by mutex
  int busy = 0;                            // sessions between a read request and its answer
  bool acceptPending = false;              // an async_accept is under way; guarded by mutex
  bool acceptPaused = false;               // waiting for a place to free; guarded by mutex
  bool atLimit = false;                    // since the limit was last reached; guarded by mutex
  int acceptFailures = 0;                  // failed accepts in a row; accept handler only
  LogThrottle limitLog, acceptLog;

  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<asio::steady_timer> acceptRetry;
  std::unique_ptr<asio::steady_timer> limitRetry;
  // Declared after the members above so it goes before them: its pending handlers own sessions
  // whose destructors still use them.
  asio::io_context ioc;
  // Keeps the I/O threads running while every request is parked with an asynchronous handler
  // and the acceptor is closed (a stop under way): the answers still have to be written.
  // Declared after the io_context, whose work it counts, so it goes first.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;

  // The acceptor belongs to the io_context's socket service, which goes with the io_context.
  ~Impl() {
    limitRetry.reset();
    acceptRetry.reset();
    acceptor.reset();
  }

  void Accept();
  void OnAccept(const beast::error_code& ec, tcp::socket socket);
  void OnAcceptError(const beast::error_code& ec);
  // The session waiting longest for a request, if any. Caller holds mutex, and drops the
  // pointer only after releasing it (the last owner's destructor takes the mutex).
  std::shared_ptr<Session> LongestIdleLocked();
  void SessionEnded();  // caller holds mutex
  void CloseIdleSessions();
};

class HttpService::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Impl* owner) : stream_(std::move(socket)), owner_(owner) {}

  // Registers the session; the caller holds the owner's mutex.
  void RegisterLocked() {
    owner_->sessions.insert(this);
    owner_->stats.openConnections.fetch_add(1);
  }

  void Run() {
    boost::system::error_code ignored;
    stream_.socket().set_option(tcp::no_delay(true), ignored);
    remote_ = stream_.socket().remote_endpoint(ignored).address().to_string(ignored);
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Read(); });
  }

  ~Session() {
    std::lock_guard lock(owner_->mutex);
    owner_->sessions.erase(this);
    owner_->stats.openConnections.fetch_sub(1);
    owner_->SessionEnded();
    owner_->idle.notify_all();
  }

  // Called from Stop(): a session waiting for a request is closed; one handling a request is
  // left to answer and close by itself.
  void CloseIfIdle() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      if (!self->handling_) self->CloseNow();
    });
  }

  // Closes the session if it is still waiting for the first byte of a request.
  void CloseIfWaiting() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      if (self->waiting_) {
        self->owner_->stats.idleConnectionsClosed.fetch_add(1);
        self->CloseNow();
      }
    });
  }

  bool waiting() const { return waiting_; }
  std::chrono::steady_clock::rep waitingSince() const { return waitingSince_; }

 private:
  // Waits for a request's first byte with the idle time-out, so a silent connection goes
  // sooner than one in the middle of sending.
  void Read() {
    if (owner_->stopping) return Close();
    if (buffer_.size() > 0) return ReadHeader();
    waitingSince_ = std::chrono::steady_clock::now().time_since_epoch().count();
    waiting_ = true;
    stream_.expires_after(owner_->limits.idleTimeout);
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->waiting_ = false;
      if (ec) return self->Close();
      self->buffer_.commit(n);
      self->ReadHeader();
    });
  }

  void ReadHeader() {
    parser_.emplace();
    parser_->body_limit(owner_->limits.maxBodyBytes);
    parser_->header_limit(static_cast<std::uint32_t>(owner_->limits.maxHeaderBytes));
    stream_.expires_after(owner_->limits.headerTimeout);
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->OnHeader(ec);
    });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return OnReadError(ec);
    if (auto refusal = CheckHeader()) return Refuse(*refusal, "header");
    if (parser_->is_done()) return OnRead({});
    stream_.expires_after(owner_->limits.bodyTimeout);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->OnRead(ec);
    });
  }

  // What the parser lets through but a server must not take: versions it does not speak, a
  // missing or repeated Host, a transfer coding it cannot undo (whose body would be read as
  // the next request).
  std::optional<HttpStats::Refusal> CheckHeader() {
    const auto& message = parser_->get();
    if (message.version() / 10 != 1) return HttpStats::kUnsupportedVersion;
    auto hosts = message.count(http::field::host);
    if (hosts > 1 || (hosts == 0 && message.version() >= 11)) return HttpStats::kHost;
    if (message.count(http::field::transfer_encoding) > 0 && !parser_->chunked()) {
      return HttpStats::kTransferEncoding;
    }
    return std::nullopt;
  }

  // The parser takes only 1.0 and 1.1 and calls anything else a bad version; a request line
  // that names a well-formed other version ("HTTP/2.0") deserves 505 instead of 400.
  bool NamesAnotherVersion() const {
    auto data = buffer_.cdata();
    std::string_view text(static_cast<const char*>(data.data()), data.size());
    text = text.substr(0, text.find("\r\n"));
    auto space = text.rfind(' ');
    if (space == std::string_view::npos) return false;
    auto version = text.substr(space + 1);
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return version.size() == 8 && version.substr(0, 5) == "HTTP/" && digit(version[5]) && version[6] == '.' &&
           digit(version[7]);
  }

  void OnReadError(const beast::error_code& ec) {
    auto refusal = RefusalOf(ec);
    if (!refusal) return Close();
    if (*refusal == HttpStats::kVersion && NamesAnotherVersion()) refusal = HttpStats::kUnsupportedVersion;
    if (*refusal == HttpStats::kTimeout) {
      // The stream has closed the socket already; there is no one left to answer.
      owner_->stats.Refused(*refusal, remote_, "request not finished in time");
      return Close();
    }
    Refuse(*refusal, ec.message());
  }

  // Answers a refused request and closes: after a malformed request the rest of the stream
  // cannot be trusted to start where the next request does.
  void Refuse(HttpStats::Refusal kind, const std::string& detail) {
    owner_->stats.Refused(kind, remote_, detail);
    int status = HttpStats::Status(kind);
    std::string text = std::string(http::obsolete_reason(static_cast<http::status>(status)));
    headRequest_ = false;
    linger_ = true;
    HttpResponse response;
    response.status = status;
    response.body = ErrorBody(status, text.c_str());
    Reply(std::move(response), false);
  }

  void OnRead(beast::error_code ec) {
    if (ec) return OnReadError(ec);
    {
      std::lock_guard lock(owner_->mutex);
      ++owner_->busy;
    }
    handling_ = true;
    auto& message = parser_->get();
    // Kept in the session until the answer is written: an asynchronous handler may read it
    // until then.
    request_ = HttpRequest{};
    HttpRequest& request = request_;
    request.method = std::string(message.method_string());
    headRequest_ = message.method() == http::verb::head;
    std::string_view target(message.target().data(), message.target().size());
    auto q = target.find('?');
    request.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) request.query = std::string(target.substr(q + 1));
    request.body = std::move(message.body());
    request.remoteAddress = remote_;
    for (const auto& field : message) {
      request.headers.emplace_back(Lower(std::string_view(field.name_string().data(), field.name_string().size())), std::string(field.value().data(), field.value().size()));
    }
    const bool keepAlive = message.keep_alive();
    HttpReply reply([self = shared_from_this(), keepAlive](HttpResponse response) {
      // Runs at once when answered on this session's strand, else queued onto it.
      asio::dispatch(self->stream_.get_executor(), [self, keepAlive, response = std::move(response)]() mutable {
        self->Reply(std::move(response), keepAlive);
      });
    });
    try {
      owner_->handler(request, reply);
    } catch (const std::exception&) {
      HttpResponse failure;
      failure.status = 500;
      failure.body = ErrorBody(500, "internal error");
      reply(std::move(failure));
    }
  }

  void Reply(HttpResponse answer, bool keepAlive) {
    response_.emplace();
    response_->version(11);
    response_->result(static_cast<http::status>(answer.status));
    response_->set(http::field::server, "lunaveo");
    response_->set(http::field::content_type, answer.contentType);
    for (const auto& [name, value] : answer.headers) response_->set(name, value);
    response_->keep_alive(keepAlive && !owner_->stopping);
    if (headRequest_) {
      // The length the body would have, without the body.
      response_->content_length(answer.body.size());
    } else {
      response_->body() = std::move(answer.body);
      response_->prepare_payload();
    }
    stream_.expires_after(owner_->limits.bodyTimeout);
    http::async_write(stream_, *response_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->OnWrite(ec);
                      });
  }

  void OnWrite(beast::error_code ec) {
    bool keepAlive = response_->keep_alive();
    response_.reset();
    if (handling_) {
      handling_ = false;
      std::lock_guard lock(owner_->mutex);
      --owner_->busy;
      owner_->idle.notify_all();
    }
    if (!ec && linger_) return Linger();
    if (ec || !keepAlive) return Close();
    Read();
  }

  // After refusing a request the peer may still be sending it; closing with unread data would
  // reset the connection and could destroy the answer before the peer read it. So stop
  // sending, read and drop what still comes for a moment, then close.
  void Linger() {
    boost::system::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(std::chrono::seconds(2));
    DrainSome();
  }

  void DrainSome() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(16 * 1024), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->drained_ += n;
      if (ec || self->drained_ > 1024 * 1024) return self->CloseNow();
      self->DrainSome();
    });
  }

  void Close() {
    boost::system::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.socket().close(ignored);
  }

  void CloseNow() {
    boost::system::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  Impl* owner_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  HttpRequest request_;
  std::string remote_;
  bool handling_ = false;
  bool headRequest_ = false;
  bool linger_ = false;
  std::size_t drained_ = 0;
  // Read from other threads when looking for an idle session to close.
  std::atomic<bool> waiting_{false};
  std::atomic<std::chrono::steady_clock::rep> waitingSince_{0};
};

void HttpService::Impl::Accept() {
  std::shared_ptr<Session> idlest;  // released after the lock: its destructor takes it
  bool reached = false;
  {
    // The acceptor and timers are touched only under the lock: Accept runs on any I/O thread.
    std::lock_guard lock(mutex);
    if (stopping || acceptPending || acceptPaused) return;
    if (sessions.size() < limits.maxConnections) {
      acceptPending = true;
      atLimit = false;
      acceptor->async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        OnAccept(ec, std::move(socket));
      });
      return;
    }
    acceptPaused = true;
    reached = !atLimit;
    atLimit = true;
    idlest = LongestIdleLocked();
    // Whether or not an idle one closes, a connection may fall idle before any closes: look
    // again shortly.
    limitRetry->expires_after(kReclaimAfter);
    limitRetry->async_wait([this](const beast::error_code& waitError) {
      if (waitError || stopping) return;
      {
        std::lock_guard lock(mutex);
        acceptPaused = false;
      }
      Accept();
    });
  }
  if (reached) {
    stats.connectionLimitReached.fetch_add(1);
    std::uint64_t skipped = 0;
    if (limitLog.Allow(&skipped)) {
      spdlog::warn("connection limit of {} reached: idle connections are closed to make room, others wait in the "
                   "backlog until one closes ({} more times since the last line)",
                   limits.maxConnections, skipped);
    }
  }
  if (idlest) idlest->CloseIfWaiting();
}

void HttpService::Impl::OnAccept(const beast::error_code& ec, tcp::socket socket) {
  {
    std::lock_guard lock(mutex);
    acceptPending = false;
  }
  if (ec) {
    if (ec == asio::error::operation_aborted || stopping) return;
    return OnAcceptError(ec);
  }
  acceptFailures = 0;
  stats.acceptedConnections.fetch_add(1);
  auto session = std::make_shared<Session>(std::move(socket), this);
  {
    std::lock_guard lock(mutex);
    session->RegisterLocked();
  }
  session->Run();
  Accept();
}

// A failed accept leaves the connection in the backlog, so retrying at once fails again at
// once: when descriptors run out that is a loop burning a core. Pause instead, and free a
// descriptor by closing an idle connection if there is one.
void HttpService::Impl::OnAcceptError(const beast::error_code& ec) {
  stats.acceptErrors.fetch_add(1);
  auto delay = limits.acceptRetryFirst * (1 << std::min(acceptFailures, 16));
  delay = std::min(delay, limits.acceptRetryMax);
  ++acceptFailures;
  std::size_t open = 0;
  std::shared_ptr<Session> idlest;
  {
    std::lock_guard lock(mutex);
    open = sessions.size();
    if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory) {
      idlest = LongestIdleLocked();
    }
  }
  std::uint64_t skipped = 0;
  if (acceptLog.Allow(&skipped)) {
    spdlog::error("accepting a connection failed: {} ({} open{}); retrying in {} ms ({} more failures since the last line)",
                  ec.message(), open, idlest ? ", closing the one idle longest" : "", delay.count(), skipped);
  }
  if (idlest) idlest->CloseIfWaiting();
  std::lock_guard lock(mutex);
  if (stopping) return;
  acceptRetry->expires_after(delay);
  acceptRetry->async_wait([this](const beast::error_code& waitError) {
    if (waitError || stopping) return;
    Accept();
  });
}

std::shared_ptr<HttpService::Impl::Session> HttpService::Impl::LongestIdleLocked() {
  // A connection only just accepted may have its request on the way; it is not idle yet.
  const auto cutoff = (std::chrono::steady_clock::now() - kReclaimAfter).time_since_epoch().count();
  Session* oldest = nullptr;
  for (Session* s : sessions) {
    if (s->waiting() && s->waitingSince() <= cutoff && (!oldest || s->waitingSince() < oldest->waitingSince())) {
      oldest = s;
    }
  }
  // A session being destroyed right now no longer locks; it frees its place by itself.
  return oldest ? oldest->weak_from_this().lock() : nullptr;
}

void HttpService::Impl::SessionEnded() {
  if (!acceptPaused || stopping || sessions.size() >= limits.maxConnections) return;
  acceptPaused = false;
  limitRetry->cancel();
  asio::post(ioc, [this] { Accept(); });
}

void HttpService::Impl::CloseIdleSessions() {
  std::vector<std::shared_ptr<Session>> live;
  {
    std::lock_guard lock(mutex);
    for (Session* s : sessions) {
      // A session being destroyed right now is skipped: weak_from_this() no longer locks.
      if (auto p = s->weak_from_this().lock()) live.push_back(std::move(p));
    }
  }
  for (auto& s : live) s->CloseIfIdle();
}

HttpService::HttpService() = default;

HttpService::~HttpService() { Stop(); }

bool HttpService::Start(const std::string& host, std::uint16_t port, int threads,
                        Handler handler, HttpLimits limits, std::string* error) {
  return Start(
      host, port, threads,
      AsyncHandler([handler = std::move(handler)](const HttpRequest& request, HttpReply reply) {
        reply(handler(request));
      }),
      limits, error);
}

bool HttpService::Start(const std::string& host, std::uint16_t port, int threads,
                        AsyncHandler handler, HttpLimits limits, std::string* error) {
  if (impl_ && impl_->running) {
    if (error) *error = "already running";
    return false;
  }
  auto impl = std::make_unique<Impl>(stats_);
  impl->handler = std::move(handler);
  impl->limits = limits;
  try {
    auto address = asio::ip::make_address(host);
    impl->acceptor = std::make_unique<tcp::acceptor>(impl->ioc);
    tcp::endpoint endpoint(address, port);
    impl->acceptor->open(endpoint.protocol());
    impl->acceptor->set_option(asio::socket_base::reuse_address(true));
    impl->acceptor->bind(endpoint);
    impl->acceptor->listen(asio::socket_base::max_listen_connections);
    impl->boundPort = impl->acceptor->local_endpoint().port();
    impl->acceptRetry = std::make_unique<asio::steady_timer>(impl->ioc);
    impl->limitRetry = std::make_unique<asio::steady_timer>(impl->ioc);
  } catch (const std::exception& e) {
    if (error) *error = std::string("cannot listen on ") + host + ":" + std::to_string(port) +
                        ": " + e.what();
    return false;
  }
  impl->running = true;
  impl->work.emplace(impl->ioc.get_executor());
  impl->Accept();
  int n = std::max(1, threads);
  for (int i = 0; i < n; ++i) {
    impl->threads.emplace_back([raw = impl.get()] { raw->ioc.run(); });
  }
  impl_ = std::move(impl);
  return true;
}

void HttpService::StopAccepting() {
  if (!impl_ || !impl_->running || impl_->stopping.exchange(true)) return;
  auto& impl = *impl_;
  asio::post(impl.ioc, [&impl] {
    std::lock_guard lock(impl.mutex);
    boost::system::error_code ignored;
    impl.acceptor->close(ignored);
    impl.acceptRetry->cancel();
    impl.limitRetry->cancel();
  });
  impl.CloseIdleSessions();
}

void HttpService::Stop() {
  if (!impl_ || !impl_->running) return;
  auto& impl = *impl_;
  StopAccepting();
  {
    // Requests already being handled are answered before the threads go.
    std::unique_lock lock(impl.mutex);
    impl.idle.wait_for(lock, impl.limits.stopGrace, [&] { return impl.busy == 0; });
  }
  // Sessions that raced into a read after the first sweep.
  impl.CloseIdleSessions();
  {
    std::unique_lock lock(impl.mutex);
    impl.idle.wait_for(lock, std::chrono::seconds(2), [&] { return impl.sessions.empty(); });
  }
  impl.work.reset();
  impl.ioc.stop();
  for (auto& t : impl.threads) t.join();
  impl.threads.clear();
  impl.acceptor.reset();
  impl.running = false;
  impl_.reset();
}

std::uint16_t HttpService::port() const { return impl_ ? impl_->boundPort : 0; }

bool HttpService::running() const { return impl_ && impl_->running; }

HttpStats& HttpService::stats() { return stats_; }

}  // namespace server
