#pragma once
// A small HTTP/1.1 front end: the rest of the server sees only HttpRequest -> HttpResponse.
//
// Keeps Boost.Beast in one translation unit. A plain handler answers on the I/O thread that
// read the request, so whatever it waits for holds that thread; an asynchronous handler may
// answer later from any thread (a request waiting for storage then holds no thread at all).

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
};

struct HttpLimits {
  std::size_t maxBodyBytes = 64 * 1024;
  std::size_t maxHeaderBytes = 16 * 1024;
  std::chrono::seconds idleTimeout{30};
  std::chrono::seconds stopGrace{10};  // how long Stop() waits for in-flight requests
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
  // Stops accepting, closes idle connections, waits for requests being handled to be answered,
  // then joins the threads.
  void Stop();
  std::uint16_t port() const;
  bool running() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
