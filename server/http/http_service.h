#pragma once
// A small HTTP/1.1 front end: the rest of the server sees only HttpRequest -> HttpResponse.
//
// Keeps Boost.Beast in one translation unit. Handlers run synchronously on the I/O threads,
// so a handler may block on storage; the number of I/O threads bounds the parallelism.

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

class HttpService {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  HttpService();
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Binds host:port (port 0 picks a free one) and starts the I/O threads.
  bool Start(const std::string& host, std::uint16_t port, int threads, Handler handler,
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
