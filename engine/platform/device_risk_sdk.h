// DeviceRiskSdk: the three device-risk SDKs' stand-in. Started with its key and a listener,
// an SDK studies the device for a while and then hands the listener ("handler(token)") its
// device token, on the SDK worker thread. An SDK started without a key gives no token.
#pragma once

#include "engine/platform/native_value.h"

#include <string>
#include <vector>

namespace engine {

class DeviceRiskSdk {
 public:
  // `sdk` is "ali", "shuzilm" or "tongdun".
  static void Start(const std::string& sdk, const std::string& key, const NativeProxyPtr& listener);
  // The tokens handed out so far, as (sdk, token); thread-safe.
  static std::vector<std::pair<std::string, std::string>> IssuedTokens();
  static void ClearIssuedTokens();
};

}  // namespace engine
