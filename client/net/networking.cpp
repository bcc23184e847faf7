/*
 * Sends GET and POST requests with retries, and runs jobs on background threads. Get and Post
 * build a request and pass it to StartRequest, which lists it in mRequests and books Attempt;
 * OnWebResponse then judges the answer and either books another attempt or calls the handler and
 * forgets the request. The Canceled flag, tested before sending and again on arrival, is what
 * stops a request, since booked attempts and transfers hold their own pointer to it. RunAsync is
 * separate: its thread sets a flag that the scheduler watches.
 */
#include "client/net/networking.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/scheduler.h"
#include "engine/http/http_client.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

engine::Ref<Networking> sInstance;

}  // namespace

Networking* Networking::Instance() {
  if (Networking* live = sInstance.Get()) return live;
  engine::GameObject* go = engine::GameObject::Create("Networking");
  engine::DontDestroyOnLoad(go);
  Networking* networking = go->AddComponent<Networking>();
  sInstance = engine::Ref<Networking>(networking);
  return networking;
}

void Request::Retry(int retryTimes, float delay) {
  RetryTimes = retryTimes;
  // A finished or cancelled request carries this flag, and Attempt would drop it if it were still
  // set.
  Canceled = false;
  // Tells OnWebResponse, when the handler calls this, that the request goes on and must not be
  // closed.
  rescheduled_ = true;
  Networking* networking = Networking::Instance();
  if (networking == nullptr) {
    engine::Log::Error("Networking: no instance, retry of {} dropped", Url);
    return;
  }
  networking->StartRequest(shared_from_this(), delay);
}

void Networking::Get(const std::string& url, const std::optional<wire::ParamMap>& queryParams,
                     std::optional<wire::ParamMap> headers, ResponseHandler handler, int retryTimes,
                     float retryInterval, int timeout) {
  Networking* networking = Instance();
  if (networking == nullptr) {
    engine::Log::Error("Networking: no instance, GET {} dropped", url);
    return;
  }
  std::string full = url;
  // Parameters a=1 and b=2, in that order, turn "x" into "x?a=1&b=2"; a missing or empty map adds
  // nothing. The given address must not have a query of its own, because the "?" is added without
  // looking for one.
  if (queryParams && !queryParams->empty()) {
    full.push_back('?');
    bool first = true;
    for (const auto& [key, value] : *queryParams) {
      if (!first) full.push_back('&');
      first = false;
      full += UrlEncode(key);
      full.push_back('=');
      full += UrlEncode(value);
    }
  }
  // The global scope is spelled out because inside this class the plain name means the static
  // method Request.
  auto request = std::make_shared<::Request>(std::move(full), "get");
  request->RetryTimes = retryTimes;
  request->RetryInterval = retryInterval;
  request->Timeout = timeout;
  request->Headers = std::move(headers);
  request->Handler = std::move(handler);
  networking->StartRequest(request, 0);
}

void Networking::Post(const std::string& url, std::optional<wire::ParamMap> formParams,
                      std::optional<wire::ParamMap> headers, ResponseHandler handler, int retryTimes,
                      float retryInterval, int timeout) {
  Networking* networking = Instance();
  if (networking == nullptr) {
    engine::Log::Error("Networking: no instance, POST {} dropped", url);
    return;
  }
  auto request = std::make_shared<::Request>(url, "post");
  request->RetryTimes = retryTimes;
  request->RetryInterval = retryInterval;
  request->Timeout = timeout;
  // A missing form becomes an empty one, so a POST without fields is still sent.
  request->Form = formParams ? std::move(formParams) : wire::ParamMap{};
  request->Headers = std::move(headers);
  request->Handler = std::move(handler);
  networking->StartRequest(request, 0);
}

void Networking::Request(const std::string& baseUrl, const std::string& path, const std::string& method,
                         std::optional<wire::ParamMap> parameters, std::optional<wire::ParamMap> headers,
                         ResponseHandler handler, int retryTimes, float retryInterval, int timeout) {
  // The two parts are joined as they are, so the slash between them must come from one of them.
  // The method comparison is case-sensitive: "GET" ends in the warning.
  const std::string url = baseUrl + path;
  if (method == "get") {
    Get(url, parameters, std::move(headers), std::move(handler), retryTimes, retryInterval, timeout);
  } else if (method == "post") {
    Post(url, std::move(parameters), std::move(headers), std::move(handler), retryTimes, retryInterval,
         timeout);
  } else {
    engine::Log::Warning("Networking: method {} of {} is not supported; nothing sent", method, url);
  }
}

Endpoint Networking::Proxy(std::string baseUrl, std::string path, std::string method, int retryTimes,
                           float retryInterval, int timeout) {
  // Captures by value, so the endpoint can outlive this call and be used repeatedly; the settings
  // are copied into each request.
  return [=](std::optional<wire::ParamMap> parameters, std::optional<wire::ParamMap> headers,
             ResponseHandler handler) {
    Request(baseUrl, path, method, std::move(parameters), std::move(headers), std::move(handler), retryTimes,
            retryInterval, timeout);
  };
}

namespace {
int gCancellations = 0;
}  // namespace

int Networking::cancellations() { return gCancellations; }

void Networking::CancelAllRequest() {
  // Counted before the instance is looked up, so the number rises even when there is nothing to
  // cancel.
  ++gCancellations;
  Networking* networking = sInstance.Get();
  if (networking == nullptr) return;
  // Emptying the list alone would stop nothing: the flag is what a booked attempt or an arriving
  // answer looks at.
  for (const RequestPtr& request : networking->mRequests) request->Canceled = true;
  networking->mRequests.clear();
}

void Networking::RunAsync(std::function<void()> action, std::function<void()> completed) {
  Networking* networking = Instance();
  if (networking == nullptr) {
    engine::Log::Error("Networking: no instance, background job dropped");
    return;
  }
  // Starts out true when there is no action, so the completion needs no thread. It is shared
  // because the thread and the scheduler's test both use it, and either may finish last.
  auto done = std::make_shared<std::atomic<bool>>(action == nullptr);
  if (action) {
    std::thread([action = std::move(action), done] {
      // An exception leaving the action would end the program, as on any std::thread, so jobs must
      // handle their own errors. The flag is set afterwards, which lets the completion see what
      // the action wrote.
      action();
      done->store(true);
    }).detach();
  }
  engine::Scheduler::Current().WhenTrue([done] { return done->load(); },
                                        [completed = std::move(completed)] {
                                          if (completed) completed();
                                        },
                                        networking);
}

std::string Networking::UrlEncode(std::string_view text) { return wire::UrlCodec::Encode(text); }

engine::HttpRequest Networking::BuildWebRequest(const ::Request& request) {
  engine::HttpRequest web;
  web.url = request.Url;
  // Anything other than "post" goes out as GET, and its form is ignored.
  web.method = request.Method == "post" ? engine::HttpMethod::Post : engine::HttpMethod::Get;
  if (web.method == engine::HttpMethod::Post && request.Form) {
    for (const auto& [key, value] : *request.Form) web.form.emplace_back(key, value);
  }
  if (request.Headers) {
    for (const auto& [key, value] : *request.Headers) web.headers.emplace_back(key, value);
  }
  // A requested 3 seconds becomes 8; 20 stays 20.
  web.timeoutSeconds = std::max(kMinTimeoutSeconds, request.Timeout);
  return web;
}

bool Networking::LooksLikeJson(std::string_view body) {
  if (body.empty()) return false;
  const char first = body.front();
  const char last = body.back();
  // Looks at the two end characters without parsing: "{}" passes, while "{}" followed by a line
  // break does not.
  return (first == '{' || first == '[') && (last == '}' || last == ']');
}

void Networking::StartRequest(const RequestPtr& request, double delaySeconds) {
  // A transport retry is still listed from its first attempt and must not be added twice; one
  // revived by Retry after it was forgotten is added again.
  if (std::find(mRequests.begin(), mRequests.end(), request) == mRequests.end()) {
    mRequests.push_back(request);
  }
  // A zero delay still waits for the next frame: callers finish their own frame first.
  engine::Ref<Networking> self(this);
  engine::Scheduler::Current().Delay(
      delaySeconds, engine::TimeKind::Realtime,
      [self, request] {
        if (Networking* networking = self.Get()) networking->Attempt(request);
      },
      this);
}

void Networking::Attempt(const RequestPtr& request) {
  // The request may have been cancelled while its delay ran, since the booked call is not
  // withdrawn.
  if (request->Canceled) {
    Forget(request);
    return;
  }
  ++request->attempts_;
  request->inFlight_ = true;
  engine::Ref<Networking> self(this);
  engine::HttpClient::Instance().Send(BuildWebRequest(*request), [self, request](engine::HttpResponse response) {
    if (Networking* networking = self.Get()) networking->OnWebResponse(request, response);
  });
}

void Networking::OnWebResponse(const RequestPtr& request, const engine::HttpResponse& response) {
  request->inFlight_ = false;
  if (request->Canceled) {
    Forget(request);
    return;
  }
  const bool transferFailed = response.networkError || response.HttpError() || response.status == 0;
  // An HTML page with status 200 fails here although the transfer worked, and is retried like a
  // network error.
  const bool successful = !transferFailed && LooksLikeJson(response.body);
  // Cleared just before the handler runs, so that afterwards it shows whether this very call
  // booked a new attempt.
  request->rescheduled_ = false;
  if (successful) {
    if (request->Handler) request->Handler(Response(true, response.body, request));
  } else if (request->RetryTimes > 0) {
    // With RetryTimes 2 there are up to three sends, and the handler hears the last outcome alone.
    --request->RetryTimes;
    StartRequest(request, request->RetryInterval);
    return;
  } else if (request->Handler) {
    std::optional<std::string> body;
    // The handler can tell the failures apart: a body means the server answered with something
    // that is not JSON, none means the transfer failed.
    if (!transferFailed) body = response.body;
    request->Handler(Response(false, std::move(body), request));
  }
  // When the handler has called Retry, closing the request here would cancel the attempt it just
  // booked.
  if (!request->rescheduled_) {
    request->Canceled = true;
    Forget(request);
  }
}

void Networking::Forget(const RequestPtr& request) {
  // Does nothing when the request is not listed, as after CancelAllRequest has emptied the list.
  mRequests.erase(std::remove(mRequests.begin(), mRequests.end(), request), mRequests.end());
}
