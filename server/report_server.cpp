/*
 * Turns a signed form post into one stored report row and a JSON answer. Handle looks the path up
 * in a fixed table, decodes the body, and checks in turn the parameter names and sizes, the
 * signature, the timestamp and the single values. Only then does it fill a ReportRow and hand it
 * to the store. The order matters: later steps read parameters with at() and rely on the presence
 * checks before them. Every exit goes through one lambda that also records the metric, and the
 * store decides whether a report was already received.
 */
#include "server/report_server.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "client/net/wire/digest.h"
#include "client/net/wire/request_signer.h"
#include "server/form_checks.h"
#include "server/game_endpoints.h"

namespace server {

namespace {

// One row of the path table: the kind written to the stored row, and the parameter names the path
// must or may carry besides the six common ones that Handle adds itself.
struct ReportPath {
  const char* kind;
  std::vector<const char*> required;
  std::vector<const char*> optional;
};

// Built once on the first call and then only read, so the references and iterators Handle takes
// from it stay valid. All six paths list af_id as required, which Handle counts on when it fills
// the row; a new path has to do the same.
const std::map<std::string, ReportPath>& Paths() {
  static const std::map<std::string, ReportPath> paths = {
      {"api/login", {"login", {"af_id", "idfa", "timezone", "user_id", "oaid"}, {}}},
      {"api/device",
       {"device",
        {"af_id", "idfa", "timezone", "user_id", "oaid", "media_source", "mac", "imei", "android_id",
         "device_info"},
        {}}},
      {"api/ab_test_tag",
       {"ab_test", {"af_id", "test_no", "test_name", "test_group", "test_group_name"}, {}}},
      {"api/ad_worth", {"ad_worth", {"af_id", "network_id", "ad_source", "revenue", "type"}, {"extra_id"}}},
      {"api/ad_click", {"ad_click", {"af_id", "network_id", "ad_source", "revenue", "type"}, {}}},
      {"api/ad_show", {"ad_show", {"af_id", "content"}, {}}},
  };
  return paths;
}

// Limit on the bytes of one decoded value: 4096 pass, 4097 are refused. For the Base64 fields that
// means at most 3072 bytes of content.
constexpr std::size_t kMaxValue = 4096;

// Used for durations only. The steady clock does not jump when the system time is set, while
// timestamps are compared against the injected clock_.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A refusal carries "status" as the string "0" but "code" as a number. Most refusals go out with
// HTTP 200, so a caller has to read the body to tell them from success.
std::string Refusal(int code, const std::string& message) {
  nlohmann::json body = {{"status", "0"}, {"code", code}, {"message", message}};
  return body.dump();
}

// ParseWorth decides whether the text is acceptable, and its float result is dropped. The text is
// then read again as a double, because a float would already turn 0.1 into about 0.100000001. It
// goes first since std::stod throws on text that does not begin with a number.
bool ParseRevenue(const std::string& text, double& out) {
  float worth = 0;
  if (!ParseWorth(text, worth)) return false;
  out = std::stod(text);
  return std::isfinite(out);
}

}  // namespace

ReportServer::ReportServer(Store& store, ServerKeys keys, Metrics& metrics, Clock clock,
                           std::int32_t timestampWindowSeconds)
    : store_(store), keys_(std::move(keys)), metrics_(metrics), clock_(std::move(clock)),
      window_(timestampWindowSeconds) {}

// Merges required and optional names into one set per path. The six common parameters, such as
// nonce and signature, are left out, so a reader of this table has to add them.
std::map<std::string, std::set<std::string>> ReportServer::PathParameters() {
  std::map<std::string, std::set<std::string>> table;
  for (const auto& [path, route] : Paths()) {
    auto& keys = table[path];
    keys.insert(route.required.begin(), route.required.end());
    keys.insert(route.optional.begin(), route.optional.end());
  }
  return table;
}

HttpResponse ReportServer::Handle(const HttpRequest& request, const std::string& path) {
  const double started = SteadySeconds();
  HttpResponse response;
  auto it = Paths().find(path);
  // Unknown paths share one label, so arbitrary request paths cannot grow the set of metric names
  // without bound.
  const std::string label = it == Paths().end() ? "report/other" : "report/" + path;
  // Each return of Handle passes through here, so a request is recorded once, with its result code
  // and the time since `started`. A new exit that skips it would go missing from the metrics.
  auto finish = [&](int status, int code, std::string body) {
    metrics_.Record(label, code, SteadySeconds() - started);
    response.status = status;
    response.body = std::move(body);
    return response;
  };
  // Has to come before `it` is dereferenced for the route below. This and the wrong method are the
  // two refusals with an HTTP error status; the later ones use 200 and tell the reason by code.
  if (it == Paths().end()) return finish(404, codes::kUnknownPath, Refusal(codes::kUnknownPath, "unknown path"));
  if (request.method != "POST") return finish(405, codes::kBadParameter, Refusal(codes::kBadParameter, "wrong method"));
  const ReportPath& route = it->second;

  wire::ParamMap params = wire::UrlCodec::DecodeForm(request.body);
  // Before anything reads a name: a refusal may echo it.
  if (const char* fault = FormFault(request.body, params)) {
    return finish(200, codes::kBadParameter, Refusal(codes::kBadParameter, fault));
  }
  // The common names are listed here and again in the presence check below. A new common parameter
  // belongs in both: missing here it is refused as unexpected, missing there it becomes optional.
  std::set<std::string> allowed = {"bundle_id", "timestamp", "version", "nonce", "signature", "app_key"};
  for (const char* key : route.required) allowed.insert(key);
  for (const char* key : route.optional) allowed.insert(key);
  for (const auto& [key, value] : params) {
    if (!allowed.count(key)) return finish(200, codes::kBadParameter, Refusal(codes::kBadParameter, "unexpected parameter " + key));
    if (value.size() > kMaxValue) return finish(200, codes::kBadParameter, Refusal(codes::kBadParameter, "parameter " + key + " too long"));
  }
  for (const char* key : {"bundle_id", "timestamp", "version", "nonce", "signature", "app_key"}) {
    if (!params.count(key)) return finish(200, codes::kBadParameter, Refusal(codes::kBadParameter, std::string("missing ") + key));
  }
  // After this loop at() cannot throw for a required name of the route. Optional names, and those
  // that only some routes have, still need a count() or find() first.
  for (const char* key : route.required) {
    if (!params.count(key)) return finish(200, codes::kBadParameter, Refusal(codes::kBadParameter, std::string("missing ") + key));
  }
  // Comes after the presence checks and before any value is interpreted or stored, so a badly
  // signed report gets the same refusal whatever its values hold.
  if (!wire::RequestSigner::VerifyReportSignature(params, keys_.attributionAppKey, keys_.attributionSecretKey)) {
    return finish(200, codes::kBadSignature, Refusal(codes::kBadSignature, "bad signature"));
  }
  std::int64_t now = clock_();
  std::int64_t timestamp = 0;
  // The window reaches both ways, into the past and the future, and includes its edge: with 86400
  // seconds, a timestamp exactly one day off passes and one second more is refused. Text that does
  // not parse gets the same answer as a stale one.
  if (!ParseInteger(params.at("timestamp"), 0, 1LL << 40, timestamp) || std::llabs(now - timestamp) > window_) {
    return finish(200, codes::kStaleRequest, Refusal(codes::kStaleRequest, "timestamp outside the accepted window"));
  }

  // One to 64 characters. The lambda takes unsigned char because std::isalnum is undefined for
  // negative values, which bytes above 127 would give where char is signed.
  const std::string& nonce = params.at("nonce");
  if (nonce.empty() || nonce.size() > 64 ||
      !std::all_of(nonce.begin(), nonce.end(), [](unsigned char c) { return std::isalnum(c); })) {
    return finish(200, codes::kBadParameter, Refusal(codes::kBadParameter, "nonce must be letters and digits"));
  }

  ReportRow row;
  row.kind = route.kind;
  // The signature is the digest of the case-folded text of every signed parameter, the
  // nonce and timestamp among them: a report sent again, re-encoded or with a letter's case
  // changed has the same one, while the client's next report (a new nonce) has another.
  row.replayKey = params.at("signature");
  row.afId = params.at("af_id");
  row.at = now;
  if (auto user = params.find("user_id"); user != params.end()) row.userId = user->second;
  // Routes without a revenue parameter skip this and keep the row's initial value. ParseRevenue
  // writes straight into the row, which is harmless on failure as the row is then dropped.
  if (params.count("revenue") && !ParseRevenue(params.at("revenue"), row.revenue)) {
    return finish(200, codes::kBadParameter, Refusal(codes::kBadParameter, "revenue is not a worth"));
  }
  if (params.count("type")) {
    // The ad kind ("1" video, "2" interstitial, "3" native) or the ad-scene code of the panel
    // that showed it ("14", "1002", ...): one to four digits.
    const std::string& type = params.at("type");
    // A leading zero is refused, so each code has one spelling: "14" passes, while "014", "0" and
    // "12345" do not.
    const bool digits = !type.empty() && type.size() <= 4 &&
                        type.find_first_not_of("0123456789") == std::string::npos && type[0] != '0';
    if (!digits) return finish(200, codes::kBadParameter, Refusal(codes::kBadParameter, "unknown ad type"));
  }
  // Only the decoding is tested and the result is thrown away; the payload keeps the encoded text
  // as it was sent.
  for (const char* key : {"content", "device_info"}) {
    if (params.count(key) && !wire::Digest::Base64Decode(params.at(key))) {
      return finish(200, codes::kBadParameter, Refusal(codes::kBadParameter, std::string(key) + " is not Base64"));
    }
  }
  // The std::string is needed because route.kind is a const char*, and comparing it with a literal
  // would compare addresses. The group name must be built from the other two fields: test_name
  // "video" with test_group "A" requires "video_A".
  if (route.kind == std::string("ab_test")) {
    std::int64_t testNo = 0;
    if (!ParseInteger(params.at("test_no"), 1, 1000, testNo) ||
        params.at("test_group_name") != params.at("test_name") + "_" + params.at("test_group")) {
      return finish(200, codes::kBadParameter, Refusal(codes::kBadParameter, "test fields do not agree"));
    }
  }
  // The stored payload keeps the request's parameters as strings, nonce and timestamp included,
  // but leaves out the signature and app_key. The signature is kept on the row as the replay key
  // instead.
  nlohmann::json payload = nlohmann::json::object();
  for (const auto& [key, value] : params) {
    if (key != "signature" && key != "app_key") payload[key] = value;
  }
  row.payload = payload.dump();
  // Starts as an object so that kinds with nothing to report answer "data":{} and not null.
  nlohmann::json data = nlohmann::json::object();
  // A store failure is logged with its text, while the client is told only "internal error".
  try {
    if (!store_.AddReport(row)) {
      return finish(200, codes::kBadParameter, Refusal(codes::kBadParameter, "report already received"));
    }
    // Asked after AddReport, with a start 86400 seconds, one day, before now. The sum goes out as
    // a string of at most six significant digits: 0.0123456789 becomes "0.0123457".
    if (row.kind == "ad_worth") {
      double worth = store_.RecentWorth(row.afId, now - 86400);
      char text[64];
      std::snprintf(text, sizeof text, "%.6g", worth);
      data["worth"] = text;
    }
  } catch (const std::exception& e) {
    spdlog::error("report {}: {}", path, e.what());
    return finish(200, codes::kInternal, Refusal(codes::kInternal, "internal error"));
  }
  nlohmann::json body = {{"status", "1"}, {"data", data}};
  return finish(200, codes::kOk, body.dump());
}

}  // namespace server
