// A scripted HTTP server on 127.0.0.1 for tests.
//
// It records every request that arrives (method, path, headers, the raw query and body, and
// the parameters decoded in the order they travelled) and answers what the test scripted for
// the path: queued replies first, one per request, then the path's standing reply, then 404.
// Replies can be held back until the test releases them, to keep a request in flight.
//
// The server runs on its own thread; every method here is safe to call from the test thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tests_support {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // without the query, e.g. "/api/game/play"
  std::string query;   // raw, undecoded, without "?"
  std::string body;    // raw
  Pairs headers;       // names as sent
  Pairs rawParams;     // query (GET) or form body (POST) split on & and =, still encoded
  Pairs params;        // the same, percent-decoded ("+" read as space)

  std::optional<std::string> Header(const std::string& name) const;  // case-insensitive
  std::optional<std::string> Param(const std::string& key) const;
  std::vector<std::string> ParamKeys() const;
};

struct ScriptedReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
};

class ScriptedServer {
 public:
  using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

  ScriptedServer();  // binds a free port on 127.0.0.1 and starts listening
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>/"
  std::string Url(const std::string& path) const;  // BaseUrl() + path (no leading "/")

  // Paths are given without the leading "/", as the client's endpoints name them.
  void Enqueue(const std::string& path, ScriptedReply reply);
  void SetReply(const std::string& path, ScriptedReply reply);
  void SetHandler(const std::string& path, Handler handler);
  // The reply for every path that has nothing scripted (instead of 404).
  void SetFallback(ScriptedReply reply);

  // While held, requests are recorded at once but answered only after Release().
  void Hold();
  void Release();

  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> RequestsTo(const std::string& path) const;
  std::size_t Count() const;
  std::size_t Answered() const;  // replies whose handler has returned to the HTTP layer
  // Blocks the calling thread until at least n requests were recorded, or the time is up.
  bool WaitForCount(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
  void Clear();

  // Decodes one x-www-form-urlencoded text into its pairs, in order.
  static Pairs ParseForm(const std::string& text, bool decode);
  static std::string PercentDecode(const std::string& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tests_support
