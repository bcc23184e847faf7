// Networking: every HTTP request of the client, to the game server and to the report server.
//
// Each call runs as its own engine-driven attempt chain on the main thread: the attempt waits
// its start delay on real time (so a paused game does not stall the network), sends through
// the engine's HTTP client, and hands the outcome to the request's handler on the main thread.
// A body only counts as an answer when it looks like JSON; transport retries are per request.
//
// Cancelling (CancelAllRequest, at restart and at each level start) does not abort a transfer
// on the wire; its answer is dropped when it arrives, and its handler is never called.
#pragma once

#include "client/net/request.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/http/http_request.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An endpoint declared once with its address, method and transport settings.
using Endpoint = std::function<void(std::optional<wire::ParamMap> parameters,
                                    std::optional<wire::ParamMap> headers, ResponseHandler handler)>;

class Networking : public engine::Behaviour<Networking> {
 public:
  // Transfers shorter than this are not worth starting on a phone network.
  static constexpr int kMinTimeoutSeconds = 8;

  // The persistent "Networking" object's component, created on first use.
  static Networking* Instance();

  static void Get(const std::string& url, const std::optional<wire::ParamMap>& queryParams,
                  std::optional<wire::ParamMap> headers, ResponseHandler handler, int retryTimes,
                  float retryInterval, int timeout);
  static void Post(const std::string& url, std::optional<wire::ParamMap> formParams,
                   std::optional<wire::ParamMap> headers, ResponseHandler handler, int retryTimes,
                   float retryInterval, int timeout);
  // "get" or "post" to baseUrl + path; any other method sends nothing and calls nothing.
  static void Request(const std::string& baseUrl, const std::string& path, const std::string& method,
                      std::optional<wire::ParamMap> parameters, std::optional<wire::ParamMap> headers,
                      ResponseHandler handler, int retryTimes, float retryInterval, int timeout);
  static Endpoint Proxy(std::string baseUrl, std::string path, std::string method, int retryTimes,
                        float retryInterval, int timeout);

  static void CancelAllRequest();
  // How often CancelAllRequest ran: a caller waiting for a handler learns that it never comes.
  static int cancellations();

  // Runs `action` on a new background thread (it must not touch scene objects), then
  // `completed` on the main thread. With no action, `completed` runs on a later frame.
  static void RunAsync(std::function<void()> action, std::function<void()> completed);

  // URL escaping of the UTF-8 bytes, identical to the report server's check: never "+".
  static std::string UrlEncode(std::string_view text);

  // What the engine is asked to send for one attempt (time-out floor applied).
  static engine::HttpRequest BuildWebRequest(const ::Request& request);
  // The cheap test that tells a JSON answer from an error page or an empty reply.
  static bool LooksLikeJson(std::string_view body);

  // Live requests: sent or waiting to be sent.
  const std::vector<RequestPtr>& requests() const { return mRequests; }

 private:
  friend class ::Request;
  void StartRequest(const RequestPtr& request, double delaySeconds);
  void Attempt(const RequestPtr& request);
  void OnWebResponse(const RequestPtr& request, const engine::HttpResponse& response);
  void Forget(const RequestPtr& request);

  std::vector<RequestPtr> mRequests;
};
