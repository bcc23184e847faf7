#pragma once
// The report server: device, login, A/B test, ad worth, click and show reports, each checked
// (signature, parameters, timestamp) and stored. Answers {"status":"1","data":{...}}; a refused
// report answers "status" "0" with a code and stores nothing.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "server/game_server.h"
#include "server/http/http_service.h"
#include "server/metrics.h"
#include "server/store/store.h"

namespace server {

class ReportServer {
 public:
  ReportServer(Store& store, ServerKeys keys, Metrics& metrics, Clock clock,
               std::int32_t timestampWindowSeconds);

  // `path` without the report prefix, e.g. "api/ad_worth".
  HttpResponse Handle(const HttpRequest& request, const std::string& path);

  // Each path's own parameters, required and optional (the protocol page lists the same).
  static std::map<std::string, std::set<std::string>> PathParameters();

 private:
  Store& store_;
  ServerKeys keys_;
  Metrics& metrics_;
  Clock clock_;
  std::int32_t window_;
};

}  // namespace server
