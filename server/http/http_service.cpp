// Boost.Beast behind HttpService. One io_context shared by the I/O threads; one session object
// per connection, reading one request at a time (HTTP/1.1 keep-alive, no pipelining needed).
#include "server/http/http_service.h"

#include <utility>  // asio's awaitable support wants it before the Boost headers under g++ 12

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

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

}  // namespace

struct HttpService::Impl {
  class Session;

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

  std::unique_ptr<tcp::acceptor> acceptor;
  // Declared last so it goes first: its pending handlers own sessions whose destructors still
  // use the members above.
  asio::io_context ioc;

  // The acceptor belongs to the io_context's socket service, which goes with the io_context.
  ~Impl() { acceptor.reset(); }

  void Accept();
  void CloseIdleSessions();
};

class HttpService::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Impl* owner) : stream_(std::move(socket)), owner_(owner) {}

  void Run() {
    {
      std::lock_guard lock(owner_->mutex);
      owner_->sessions.insert(this);
    }
    boost::system::error_code ignored;
    stream_.socket().set_option(tcp::no_delay(true), ignored);
    remote_ = stream_.socket().remote_endpoint(ignored).address().to_string(ignored);
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Read(); });
  }

  ~Session() {
    std::lock_guard lock(owner_->mutex);
    owner_->sessions.erase(this);
    owner_->idle.notify_all();
  }

  // Called from Stop(): a session waiting for a request is closed; one handling a request is
  // left to answer and close by itself.
  void CloseIfIdle() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      if (!self->handling_) {
        boost::system::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        self->stream_.socket().close(ignored);
      }
    });
  }

 private:
  void Read() {
    if (owner_->stopping) return Close();
    parser_.emplace();
    parser_->body_limit(owner_->limits.maxBodyBytes);
    parser_->header_limit(static_cast<std::uint32_t>(owner_->limits.maxHeaderBytes));
    stream_.expires_after(owner_->limits.idleTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       self->OnRead(ec);
                     });
  }

  void OnRead(beast::error_code ec) {
    if (ec == http::error::body_limit || ec == http::error::header_limit) {
      return Reply(413, "{\"code\":413,\"message\":\"request too large\"}", false);
    }
    if (ec) return Close();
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
        self->Reply(response.status, std::move(response.body), keepAlive, response.contentType);
      });
    });
    try {
      owner_->handler(request, reply);
    } catch (const std::exception&) {
      HttpResponse failure;
      failure.status = 500;
      failure.body = "{\"code\":500,\"message\":\"internal error\"}";
      reply(std::move(failure));
    }
  }

  void Reply(int status, std::string body, bool keepAlive,
             const std::string& contentType = "application/json; charset=utf-8") {
    response_.emplace();
    response_->version(11);
    response_->result(static_cast<http::status>(status));
    response_->set(http::field::server, "lunaveo");
    response_->set(http::field::content_type, contentType);
    response_->keep_alive(keepAlive && !owner_->stopping);
    response_->body() = std::move(body);
    response_->prepare_payload();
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
    if (ec || !keepAlive) return Close();
    Read();
  }

  void Close() {
    boost::system::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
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
};

void HttpService::Impl::Accept() {
  acceptor->async_accept(asio::make_strand(ioc),
                         [this](beast::error_code ec, tcp::socket socket) {
                           if (ec) {
                             if (ec == asio::error::operation_aborted || stopping) return;
                           } else {
                             std::make_shared<Session>(std::move(socket), this)->Run();
                           }
                           if (!stopping) Accept();
                         });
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
  auto impl = std::make_unique<Impl>();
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
  } catch (const std::exception& e) {
    if (error) *error = std::string("cannot listen on ") + host + ":" + std::to_string(port) +
                        ": " + e.what();
    return false;
  }
  impl->running = true;
  impl->Accept();
  int n = std::max(1, threads);
  for (int i = 0; i < n; ++i) {
    impl->threads.emplace_back([raw = impl.get()] { raw->ioc.run(); });
  }
  impl_ = std::move(impl);
  return true;
}

void HttpService::Stop() {
  if (!impl_ || !impl_->running) return;
  auto& impl = *impl_;
  impl.stopping = true;
  asio::post(impl.ioc, [&impl] {
    boost::system::error_code ignored;
    impl.acceptor->close(ignored);
  });
  impl.CloseIdleSessions();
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
  impl.ioc.stop();
  for (auto& t : impl.threads) t.join();
  impl.threads.clear();
  impl.acceptor.reset();
  impl.running = false;
  impl_.reset();
}

std::uint16_t HttpService::port() const { return impl_ ? impl_->boundPort : 0; }

bool HttpService::running() const { return impl_ && impl_->running; }

}  // namespace server
