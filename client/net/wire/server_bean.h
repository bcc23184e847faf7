#pragma once
// The game server's answer envelope.

#include <cstdint>
#include <string>

#include "client/net/wire/wire_types.h"

// A side update riding on any answer: "chips_box", "task_update" or "verification_check";
// `value` holds JSON text or a number.
struct NotificationBean {
  std::string name;
  std::string value;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("name", &NotificationBean::name),
        wire::Field("value", &NotificationBean::value));
  }
};

// Status codes the client reacts to; any other non-zero code is a server error.
namespace wire::code {
inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kLoginExpired = 1099;
inline constexpr int32_t kLoginInvalid = 1100;
inline constexpr int32_t kAnomaly = 1200;
inline constexpr int32_t kCashOutFailed = 1201;
inline constexpr int32_t kVideoRefused = 1202;
}  // namespace wire::code

template <class T>
struct ServerBean {
  int32_t code = 0;
  int64_t time = 0;
  std::string message;
  wire::Ptr<T> data;  // meaningful only when code is 0
  wire::Map<std::string> tag;
  wire::List<std::string> events;
  wire::List<wire::Ptr<NotificationBean>> notification;

  static constexpr auto Fields() {
    return std::make_tuple(wire::Field("code", &ServerBean::code), wire::Field("time", &ServerBean::time),
                           wire::Field("message", &ServerBean::message), wire::Field("data", &ServerBean::data),
                           wire::Field("tag", &ServerBean::tag), wire::Field("events", &ServerBean::events),
                           wire::Field("notification", &ServerBean::notification));
  }
};
