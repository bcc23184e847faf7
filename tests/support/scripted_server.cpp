/*
 * Answers HTTP requests on a loopback port with replies a test has scripted, and keeps a record of
 * what arrived. One thread accepts connections and starts a session thread for each; a session
 * reads a request, has Serve() record it and choose a reply, writes that and repeats while the
 * connection is kept alive. Scripts, recordings and the hold flag are shared with the test thread
 * under one mutex, and one condition variable wakes held sessions and waiting tests. Shutdown
 * depends on its order: release the held sessions, end the accept thread, then shut the sockets
 * down and join the sessions.
 */
#include "tests/support/scripted_server.h"

// Beast stays in this one file: it costs the most compile time of the test peers.
#include <utility>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tests_support {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

namespace {

// The size check comes first because the three-iterator std::equal would otherwise read past the
// end of a shorter b.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, hence the cast to unsigned
           // char.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The first match wins when a header was sent more than once.
std::optional<std::string> RecordedRequest::Header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (SameNameIgnoringCase(k, name)) return v;
  }
  return std::nullopt;
}

// Compares decoded keys exactly and takes the first of any duplicates. A key sent without a value
// gives an empty string, while an absent key gives nullopt.
std::optional<std::string> RecordedRequest::Param(const std::string& key) const {
  for (const auto& [k, v] : params) {
    if (k == key) return v;
  }
  return std::nullopt;
}

std::vector<std::string> RecordedRequest::ParamKeys() const {
  std::vector<std::string> keys;
  for (const auto& [k, v] : params) keys.push_back(k);
  return keys;
}

// Decodes on its own rather than through the client's UrlCodec, so a fault the codec's
// encoder and decoder share still shows in what the scripted peer records.
std::string ScriptedServer::PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      // A percent sign without two hex digits after it is kept as it stands, so "%4" stays "%4".
      // "%41" becomes 4 * 16 + 1 = 65, the letter A, and i then skips both digits.
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

Pairs ScriptedServer::ParseForm(const std::string& text, bool decode) {
  Pairs out;
  if (text.empty()) return out;
  size_t start = 0;
  // The <= lets a trailing "&" yield one last empty pair. Empty pieces are kept: "a=1&&b" gives
  // (a, 1), ("", "") and (b, "").
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    const size_t eq = piece.find('=');
    std::string key = eq == std::string::npos ? piece : piece.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : piece.substr(eq + 1);
    // Decoding follows the splitting, so an encoded "&" or "=" inside a value does not break the
    // pair apart.
    if (decode) {
      key = PercentDecode(key);
      value = PercentDecode(value);
    }
    out.emplace_back(std::move(key), std::move(value));
    start = end + 1;
  }
  return out;
}

// The mutex guards everything declared below it. The port is set before the accept thread starts
// and does not change later; stopping is atomic because AcceptLoop() reads it without the lock.
struct ScriptedServer::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread acceptThread;
  int port = 0;
  std::atomic<bool> stopping{false};

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<RecordedRequest> requests;
  std::map<std::string, std::deque<ScriptedReply>> queued;
  std::map<std::string, ScriptedReply> standing;
  std::map<std::string, Handler> handlers;
  std::optional<ScriptedReply> fallback;
  bool held = false;
  std::size_t answered = 0;
  // Shared with the sessions, so the destructor can shut down a socket whose session is blocked
  // reading.
  std::vector<std::shared_ptr<tcp::socket>> sockets;
  std::vector<std::thread> sessions;

  void AcceptLoop();
  void Session(std::shared_ptr<tcp::socket> socket);
  ScriptedReply Serve(const http::request<http::string_body>& req);
};

void ScriptedServer::Impl::AcceptLoop() {
  while (!stopping) {
    auto socket = std::make_shared<tcp::socket>(io);
    boost::system::error_code ec;
    acceptor.accept(*socket, ec);
    if (ec || stopping) break;
    socket->set_option(tcp::no_delay(true), ec);
    // Socket and thread are added under one lock. The new session may start at once, but Serve()
    // waits for this lock before it records anything.
    std::lock_guard lock(mutex);
    sockets.push_back(socket);
    sessions.emplace_back([this, socket] { Session(socket); });
  }
}

void ScriptedServer::Impl::Session(std::shared_ptr<tcp::socket> socket) {
  // Lives outside the loop because a read may already take in bytes of the next request on the
  // connection.
  beast::flat_buffer buffer;
  for (;;) {
    http::request<http::string_body> req;
    boost::system::error_code ec;
    http::read(*socket, buffer, req, ec);
    // Also the normal end, when the client closes the connection or the destructor shuts the
    // socket down.
    if (ec) return;
    ScriptedReply reply = Serve(req);
    http::response<http::string_body> res{static_cast<http::status>(reply.status), req.version()};
    res.set(http::field::content_type, reply.contentType);
    res.body() = std::move(reply.body);
    res.keep_alive(req.keep_alive());
    // Sets the content length from the body, so it must follow the body assignment.
    res.prepare_payload();
    http::write(*socket, res, ec);
    {
      std::lock_guard lock(mutex);
      // Counts the reply even when the write failed.
      ++answered;
      changed.notify_all();
    }
    if (ec || !res.keep_alive()) return;
  }
}

ScriptedReply ScriptedServer::Impl::Serve(const http::request<http::string_body>& req) {
  RecordedRequest rec;
  rec.method = std::string(req.method_string());
  const std::string target(req.target());
  const size_t q = target.find('?');
  rec.path = target.substr(0, q);
  rec.query = q == std::string::npos ? "" : target.substr(q + 1);
  rec.body = req.body();
  for (const auto& field : req) {
    rec.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  // For methods other than GET only the body is parsed; a query string they carry is still kept in
  // rec.query.
  const std::string& carrier = rec.method == "GET" ? rec.query : rec.body;
  rec.rawParams = ParseForm(carrier, false);
  rec.params = ParseForm(carrier, true);

  const std::string key = rec.path.empty() ? "" : rec.path.substr(1);
  Handler handler;
  std::optional<ScriptedReply> reply;
  {
    std::unique_lock lock(mutex);
    // Recorded before the hold, so WaitForCount() can see a request that is still unanswered.
    requests.push_back(rec);
    changed.notify_all();
    // Waiting gives up the mutex, so other sessions can record and the test can script meanwhile.
    // The reply is chosen only afterwards, so scripts set during a hold still apply to the held
    // request.
    changed.wait(lock, [&] { return !held || stopping; });
    auto qit = queued.find(key);
    // A used-up queue stays in the map but is passed over, and the path falls back to its handler,
    // then its standing reply, then the fallback.
    if (qit != queued.end() && !qit->second.empty()) {
      reply = qit->second.front();
      qit->second.pop_front();
    } else if (auto hit = handlers.find(key); hit != handlers.end()) {
      handler = hit->second;
    } else if (auto sit = standing.find(key); sit != standing.end()) {
      reply = sit->second;
    } else if (fallback) {
      reply = fallback;
    }
  }
  // Runs outside the lock, so a handler may call this server's own methods without deadlock.
  // Sessions on different connections can be in the same handler at once.
  if (!reply && handler) reply = handler(rec);
  if (!reply) reply = ScriptedReply{404, "not scripted", "text/plain"};
  return *reply;
}

// Port 0 lets the system pick a free port, which is read back after binding. The socket listens
// before the thread starts, so clients can connect as soon as the constructor returns.
ScriptedServer::ScriptedServer() : impl_(std::make_unique<Impl>()) {
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->acceptThread = std::thread([impl = impl_.get()] { impl->AcceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
  {
    // The flags change under the lock so that a session about to wait cannot miss the wake-up.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->held = false;
    impl_->changed.notify_all();
  }
  boost::system::error_code ec;
  // A blocking accept is not woken by closing the acceptor: knock once so it sees the flag.
  {
    tcp::socket knock(impl_->io);
    knock.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), impl_->port), ec);
  }
  // After this join no session can be added, so the list taken below is complete.
  if (impl_->acceptThread.joinable()) impl_->acceptThread.join();
  impl_->acceptor.close(ec);
  std::vector<std::thread> sessions;
  {
    std::lock_guard lock(impl_->mutex);
    // Makes a read that is blocked on this socket return with an error, which ends its session.
    for (auto& s : impl_->sockets) s->shutdown(tcp::socket::shutdown_both, ec);
    sessions.swap(impl_->sessions);
  }
  // Joined without the mutex, because a session still needs it to finish its last reply.
  for (auto& t : sessions) t.join();
}

int ScriptedServer::Port() const { return impl_->port; }

std::string ScriptedServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/";
}

std::string ScriptedServer::Url(const std::string& path) const { return BaseUrl() + path; }

void ScriptedServer::Enqueue(const std::string& path, ScriptedReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->queued[path].push_back(std::move(reply));
}

void ScriptedServer::SetReply(const std::string& path, ScriptedReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->standing[path] = std::move(reply);
}

void ScriptedServer::SetHandler(const std::string& path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handlers[path] = std::move(handler);
}

void ScriptedServer::SetFallback(ScriptedReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->fallback = std::move(reply);
}

void ScriptedServer::Hold() {
  std::lock_guard lock(impl_->mutex);
  impl_->held = true;
}

void ScriptedServer::Release() {
  std::lock_guard lock(impl_->mutex);
  impl_->held = false;
  // Wakes all waiters, since several connections may be held at the same time.
  impl_->changed.notify_all();
}

std::vector<RecordedRequest> ScriptedServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::vector<RecordedRequest> ScriptedServer::RequestsTo(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<RecordedRequest> out;
  for (const auto& r : impl_->requests) {
    if (r.path == "/" + path) out.push_back(r);
  }
  return out;
}

std::size_t ScriptedServer::Count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.size();
}

std::size_t ScriptedServer::Answered() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->answered;
}

// Returns false when the time runs out. The count starts again from zero after Clear().
bool ScriptedServer::WaitForCount(std::size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, limit, [&] { return impl_->requests.size() >= n; });
}

// Queued replies, handlers, standing replies, the fallback and a hold in force all stay.
void ScriptedServer::Clear() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
  impl_->answered = 0;
}

}  // namespace tests_support
