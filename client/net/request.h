// One HTTP call of the client and its outcome, as the transport hands it to a handler.
#pragma once

#include "client/net/wire/url_codec.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class Request;
class Response;

using RequestPtr = std::shared_ptr<Request>;
using ResponseHandler = std::function<void(const Response& response)>;

class Request : public std::enable_shared_from_this<Request> {
 public:
  Request(std::string url, std::string method) : Url(std::move(url)), Method(std::move(method)) {}

  std::string Url;     // for "get" the query is already part of it
  std::string Method;  // "get" or "post"
  int RetryTimes = 0;  // transport retries left
  std::optional<wire::ParamMap> Form;     // "post" fields, none for "get"
  std::optional<wire::ParamMap> Headers;  // none means no headers at all
  int Timeout = 0;             // seconds, as requested (the transport enforces a floor)
  float RetryInterval = 0;     // real-time seconds before a transport retry
  ResponseHandler Handler;     // may be empty
  bool Canceled = false;       // cancelled, or finished: never sent again, never delivered

  // Sends this request again after `delay` real-time seconds with `retryTimes` transport
  // retries; the facade calls it from inside the handler to retry without end.
  void Retry(int retryTimes, float delay);

  // Attempts sent so far, and whether one is on the wire now (diagnostics and tests).
  int attempts() const { return attempts_; }
  bool inFlight() const { return inFlight_; }

 private:
  friend class Networking;
  bool rescheduled_ = false;  // a new attempt was booked while the handler ran
  int attempts_ = 0;
  bool inFlight_ = false;
};

class Response {
 public:
  Response(bool successful, std::optional<std::string> body, RequestPtr request)
      : Successful(successful), ResponseBody(std::move(body)), Request(std::move(request)) {}
  Response(bool successful, RequestPtr request) : Successful(successful), Request(std::move(request)) {}

  bool Successful = false;
  std::optional<std::string> ResponseBody;  // none after a network or HTTP error
  RequestPtr Request;
};
