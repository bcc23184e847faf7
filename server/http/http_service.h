#pragma once
// A small HTTP/1.1 front end: the rest of the server sees only HttpRequest -> HttpResponse.
//
// Keeps Boost.Beast in one translation unit. A plain handler answers on the I/O thread that
// read the request, so whatever it waits for holds that thread; an asynchronous handler may
// answer later from any thread (a request waiting for storage then holds no thread at all).

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // without the query, percent-escapes left as sent
  std::string query;   // text after "?", empty when none
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string remoteAddress;

  // First header of that (lower-case) name; nullptr when absent.
  const std::string* Header(const std::string& lowerName) const;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "application/json; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // further fields, e.g. "Allow"
};

// The client gives up on a request after 15 s, so a request still arriving later is wasted
// work; a phone on a poor 2G link still sends a few kilobytes of request within a few seconds.
// Shorter time-outs free a connection held by a silent or trickling peer sooner.
struct HttpLimits {
  std::size_t maxBodyBytes = 64 * 1024;
  std::size_t maxHeaderBytes = 16 * 1024;
  // Connection (new or kept alive) waiting for the first byte of a request.
  std::chrono::milliseconds idleTimeout{std::chrono::seconds(10)};
  // First byte of a request to the end of its header.
  std::chrono::milliseconds headerTimeout{std::chrono::seconds(10)};
  // End of the header to the end of the body.
  std::chrono::milliseconds bodyTimeout{std::chrono::seconds(15)};
  // Open connections at most. At the limit the connection idle longest is closed to make room;
  // when none is idle, new connections wait in the listen backlog until one closes. Keep it
  // well below the descriptor limit (ulimit -n), which the store's files share.
  std::size_t maxConnections = 4096;
  // Failed accepts (descriptors exhausted, ...) are retried after a pause that doubles from
  // the first to the second value while they go on failing.
  std::chrono::milliseconds acceptRetryFirst{10};
  std::chrono::milliseconds acceptRetryMax{1000};
  std::chrono::seconds stopGrace{10};  // how long Stop() waits for in-flight requests
};

// Counters of the HTTP layer, for /metrics. Safe to read and count from any thread.
class HttpStats {
 public:
  // Why a request was refused before a handler answered it (kMethodNotAllowed is counted by
  // the handlers that refuse one).
  enum Refusal {
    kRequestLine,         // 400: bad method or target
    kVersion,             // 400: no HTTP version
    kUnsupportedVersion,  // 505: a version other than 1.x
    kHeaderSyntax,        // 400: bad field name, value or line ending
    kHost,                // 400: Host missing (HTTP/1.1) or repeated
    kContentLength,       // 400: bad, negative, conflicting or beside chunked
    kTransferEncoding,    // 400: repeated, or not ending in chunked
    kChunk,               // 400: bad chunk size or extension
    kHeaderTooLarge,      // 431
    kBodyTooLarge,        // 413
    kTimeout,             // a request begun but not finished in time: closed unanswered
    kMethodNotAllowed,    // 405
    kRefusalCount
  };
  static const char* Name(Refusal kind);
  static int Status(Refusal kind);  // the HTTP status answered; 0 when none is

  // Counts a refusal; the first of each kind is also logged, so a flood of one fault writes
  // one line while /metrics keeps the count.
  void Refused(Refusal kind, const std::string& remote, const std::string& detail);
  std::uint64_t refused(Refusal kind) const { return refused_[kind].load(); }

  // Prometheus text of every counter.
  std::string Render() const;

  std::atomic<std::int64_t> openConnections{0};
  std::atomic<std::uint64_t> acceptedConnections{0};
  std::atomic<std::uint64_t> connectionLimitReached{0};  // times accepting paused at the limit
  std::atomic<std::uint64_t> idleConnectionsClosed{0};   // idle ones closed to make room
  std::atomic<std::uint64_t> acceptErrors{0};

 private:
  std::array<std::atomic<std::uint64_t>, kRefusalCount> refused_{};
  std::array<std::atomic<bool>, kRefusalCount> logged_{};
};

// The answer to one request, given once from any thread. Copies share the one answer: the
// first call counts, later ones are ignored, and a request whose every copy is dropped
// unanswered gets a 500, so no connection waits for an answer that was forgotten.
class HttpReply {
 public:
  using Deliver = std::function<void(HttpResponse)>;
  explicit HttpReply(Deliver deliver);
  void operator()(HttpResponse response) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class HttpService {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // The request stays valid until the reply is given.
  using AsyncHandler = std::function<void(const HttpRequest&, HttpReply)>;

  HttpService();
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Binds host:port (port 0 picks a free one) and starts the I/O threads.
  bool Start(const std::string& host, std::uint16_t port, int threads, Handler handler,
             HttpLimits limits, std::string* error);
  bool Start(const std::string& host, std::uint16_t port, int threads, AsyncHandler handler,
             HttpLimits limits, std::string* error);
  // Stops accepting and closes idle connections; requests being handled are still answered,
  // and connections take no further request. Stop() finishes the job.
  void StopAccepting();
  // Stops accepting, closes idle connections, waits for requests being handled to be answered,
  // then joins the threads.
  void Stop();
  std::uint16_t port() const;
  bool running() const;
  // Valid for the service's whole life, running or not.
  HttpStats& stats();

 private:
  struct Impl;
  HttpStats stats_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
