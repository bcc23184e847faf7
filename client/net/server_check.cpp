/*
 * Tells whether an address leads to the expected kind of server, by sending one POST and judging
 * the shape of the JSON that comes back. CheckForm tests the text of the address first, so a
 * malformed one costs no traffic; then Ask sends the probe and ShapeOf sorts the answer. An empty
 * result means the address passed, and other results say in words what is wrong. Check blocks its
 * caller until the transfer ends.
 */
#include "client/net/server_check.h"

#include <nlohmann/json.hpp>

#include <future>

#include "engine/http/http_client.h"

namespace {

// An unsigned call each kind of server answers with its refusal envelope, whatever its rules.
constexpr const char* kGameProbePath = "api/configs";
constexpr const char* kReportProbePath = "api/login";
// The game server's envelope code for a path it does not serve.
constexpr int kUnknownPathCode = 1004;

// The game server's envelope carries "code" and "time"; the report server's carries "status".
enum class Shape { GameEnvelope, ReportEnvelope, Other };

Shape ShapeOf(const std::string& body) {
  // With exceptions switched off, text that is not JSON gives a discarded value, which is no
  // object and so ends as Other.
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) return Shape::Other;
  if (json.contains("code") && json["code"].is_number_integer() && json.contains("time")) return Shape::GameEnvelope;
  if (json.contains("status") && json["status"].is_string()) return Shape::ReportEnvelope;
  return Shape::Other;
}

std::string Describe(const engine::HttpResponse& r, int timeoutSeconds) {
  switch (r.fault) {
    case engine::HttpFault::Refused: return "connection refused (nothing listens there)";
    case engine::HttpFault::TimedOut:
      return "no answer within " + std::to_string(timeoutSeconds) + " s (time-out)";
    case engine::HttpFault::HostNotFound: return "host not found";
    default: return r.error.empty() ? std::string("the transfer failed") : r.error;
  }
}

engine::HttpResponse Ask(const std::string& url, int timeoutSeconds) {
  // A client of its own that completes on its worker, so a check needs no engine frame.
  engine::HttpClient client([](std::function<void()> task) { task(); });
  std::promise<engine::HttpResponse> answer;
  auto future = answer.get_future();
  engine::HttpRequest request;
  request.method = engine::HttpMethod::Post;
  request.url = url;
  request.timeoutSeconds = timeoutSeconds;
  request.maxBodyBytes = 1 << 20;
  // The promise is captured by reference, which holds because get() below keeps this frame alive
  // until the value is set.
  client.Send(std::move(request), [&answer](engine::HttpResponse r) { answer.set_value(std::move(r)); });
  return future.get();
}

}  // namespace

std::string ServerCheck::CheckForm(const std::string& base) {
  const bool http = base.rfind("http://", 0) == 0;
  const bool https = base.rfind("https://", 0) == 0;
  if (!http && !https) return "not an http:// or https:// address";
  const std::size_t hostStart = http ? 7 : 8;
  if (base.size() <= hostStart || base[hostStart] == '/') return "no host in the address";
  if (base.back() != '/') return "the address must end in \"/\" (paths are appended to it: " + base + "/)";
  return {};
}

std::string ServerCheck::Check(Kind kind, const std::string& base, int timeoutSeconds) {
  if (std::string form = CheckForm(base); !form.empty()) return form;
  const engine::HttpResponse r = Ask(base + (kind == Kind::Game ? kGameProbePath : kReportProbePath), timeoutSeconds);
  // The HTTP status is not tested: an error status with the right envelope still identifies the
  // server.
  if (r.networkError) return Describe(r, timeoutSeconds);
  const Shape shape = ShapeOf(r.body);
  if (kind == Kind::Game) {
    if (shape == Shape::ReportEnvelope) return "that is a report server's address, not the game server's";
    if (shape == Shape::GameEnvelope) {
      // This second parse cannot fail, since ShapeOf has already found an integer "code" in the
      // same body. Codes other than kUnknownPathCode pass, refusals included.
      const int code = nlohmann::json::parse(r.body)["code"].get<int>();
      if (code == kUnknownPathCode) return "a Lunaveo game server answers there, but not under this base address";
      return {};
    }
  } else {
    if (shape == Shape::GameEnvelope) return "that is a game server's address, not the report server's";
    if (shape == Shape::ReportEnvelope) return {};
  }
  // Reached for both kinds when the answer has neither envelope.
  return "not a Lunaveo " + std::string(kind == Kind::Game ? "game" : "report") + " server (HTTP " +
         std::to_string(r.status) + ", an answer that is no Lunaveo envelope)";
}
