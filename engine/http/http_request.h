// One HTTP exchange as the engine's client sees it: what goes out and what came back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Ordered key/value pairs: form fields and headers keep the order the caller gave them,
// because servers that sign requests may care and tests compare the wire text.
using HttpFields = std::vector<std::pair<std::string, std::string>>;

enum class HttpMethod { Get, Post };

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;          // for GET the query is already part of it
  HttpFields form;          // POST fields, sent as application/x-www-form-urlencoded
  HttpFields headers;
  int timeoutSeconds = 0;   // whole-transfer limit; 0 means none
  // Bodies beyond this many bytes abort the transfer, so a broken or hostile peer cannot
  // fill memory; 0 means the client's default.
  std::size_t maxBodyBytes = 0;
};

// Why no HTTP answer arrived, for messages that tell a person what to fix.
enum class HttpFault { None, Refused, TimedOut, HostNotFound, Other };

struct HttpResponse {
  bool networkError = false;  // no HTTP answer at all (refused, timed out, aborted)
  HttpFault fault = HttpFault::None;  // the kind of failure when networkError
  std::string error;          // transport error text when networkError
  long status = 0;            // HTTP status code, 0 when none arrived
  std::string body;           // raw bytes of the body

  bool HttpError() const { return status >= 400; }
  bool Ok() const { return !networkError && status != 0 && !HttpError(); }
};

}  // namespace engine
