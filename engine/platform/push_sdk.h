// PushSdk: the push service stand-in. Started with its app id, it registers the device and
// some time later (on the SDK worker thread) knows the device's push token.
#pragma once

#include <string>

namespace engine {

class PushSdk {
 public:
  static void Init(const std::string& appId);
  // Empty until the registration has come back; thread-safe.
  static std::string token();
};

}  // namespace engine
