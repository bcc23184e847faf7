/*
 * Builds the parameters for logins and video rewards and reads the code out of replies. Login
 * comes before other calls, because the token it stores is what Call signs with and sends as a
 * header.
 */
#include "tests/server/test_client.h"

#include <nlohmann/json.hpp>

namespace server::testing {

int Reply::code() const {
  // With exceptions off, a broken body parses to a discarded value, which yields -1.
  auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object() || !json.contains("code")) return -1;
  return json["code"].get<int>();
}

wire::ParamMap TestClient::LoginParams() {
  wire::ParamMap params;
  params["timezone"] = "Asia/Shanghai";
  params["source"] = "ocean";
  params["language"] = "zh";
  params["device_info"] = "test-device";
  return params;
}

wire::ParamMap TestClient::AdParams(const std::string& worth) {
  wire::ParamMap params;
  params["ad_source"] = "topon_gdt";
  params["network_id"] = "b0000000000001";
  params["network_extra_id"] = "extra";
  params["network_click"] = "0";
  params["network_worth"] = worth;
  return params;
}

Reply TestClient::Login(const std::string& path) {
  Reply reply = Call(path, LoginParams());
  // A failed login leaves the earlier token in place.
  if (auto bean = reply.As<LoginBean>(); bean && bean->code == 0 && bean->data) {
    authorization = bean->data->authorization;
  }
  return reply;
}

Reply TestClient::GuestLogin() { return Login("api/user/guest"); }

}  // namespace server::testing
