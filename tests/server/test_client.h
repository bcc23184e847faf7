#pragma once
// A signing client for the server tests: builds requests the way the game client does, with
// the client's own wire library (common parameters, signature, form encoding), and reads the
// answers with the client's record reader.

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "client/net/wire/deployment_settings.h"
#include "client/net/wire/json_interface.h"
#include "client/net/wire/records.h"
#include "client/net/wire/request_signer.h"
#include "client/net/wire/url_codec.h"

namespace server::testing {

struct Reply {
  int status = 0;
  std::string body;
  int code() const;  // the envelope's code; -1 when the body is no envelope
  template <class T>
  std::shared_ptr<ServerBean<T>> As() const {
    return JsonInterface::ToObject<ServerBean<T>>(body);
  }
};

class TestClient {
 public:
  TestClient(std::uint16_t port, std::string udid, std::function<std::int64_t()> clock)
      : http_("127.0.0.1", port), udid_(std::move(udid)), clock_(std::move(clock)) {
    http_.set_tcp_nodelay(true);
    http_.set_keep_alive(true);
    http_.set_read_timeout(10, 0);
  }

  // Adds the common parameters, signs with the stored token (none for the first logins) and
  // posts. `mutate` may change the signed map before it is sent (tests of tampering).
  Reply Call(const std::string& path, wire::ParamMap own = {},
             const std::function<void(wire::ParamMap&)>& mutate = nullptr, bool sign = true) {
    wire::ParamMap params = std::move(own);
    const bool first = path == "api/user/guest" || path == "api/user/weixin";
    const std::string auth = first ? std::string() : authorization;
    wire::RequestSigner::AddServerCommonParams(params, "com.lunaveo.game", clock_(), 100, udid_);
    if (sign) wire::RequestSigner::ServerSignature(auth, params, settings().authKey);
    if (mutate) mutate(params);
    httplib::Headers headers;
    if (!first) headers.emplace("authorization", auth);
    return Send(path, wire::UrlCodec::EncodeForm(params), headers);
  }

  // Sends a body exactly as given (replays, raw forms).
  Reply Send(const std::string& path, const std::string& body, const httplib::Headers& headers) {
    auto result = http_.Post(("/" + path).c_str(), headers, body, "application/x-www-form-urlencoded");
    if (!result) return {};
    return {result->status, result->body};
  }

  Reply GuestLogin();
  Reply Login(const std::string& path);  // logs in through `path` and keeps the token

  static const wire::DeploymentSettings& settings() { return wire::DeploymentSettings::Current(); }
  static wire::ParamMap LoginParams();
  static wire::ParamMap AdParams(const std::string& worth);

  std::string authorization;
  const std::string& udid() const { return udid_; }
  httplib::Client& http() { return http_; }

 private:
  httplib::Client http_;
  std::string udid_;
  std::function<std::int64_t()> clock_;
};

}  // namespace server::testing
