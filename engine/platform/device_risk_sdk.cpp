/*
 * Issues a random token for a named risk SDK and delivers it later to the listener's "handler"
 * method. Start makes the token at once, but it is recorded only when the delayed task runs, just
 * before the listener hears of it. Without a key or a listener nothing is scheduled.
 */
#include "engine/platform/device_risk_sdk.h"

#include "engine/core/log.h"
#include "engine/platform/native_bridge.h"
#include "engine/platform/platform_settings.h"
#include "engine/platform/random_text.h"
#include "engine/platform/sdk_worker.h"

#include <mutex>

namespace engine {

namespace {

std::mutex gMutex;
std::vector<std::pair<std::string, std::string>> gIssued;

}  // namespace

void DeviceRiskSdk::Start(const std::string& sdk, const std::string& key, const NativeProxyPtr& listener) {
  if (key.empty()) {
    Log::Warning("device risk: {} started without a key; it gives no token", sdk);
    return;
  }
  if (!listener) return;
  // The real SDKs answer after collecting the device's traits; a token names the run's device.
  const std::string token = sdk + "_" + RandomHex(40);
  SdkWorker::After(PlatformSettings::Current().sdkDelaySeconds * 2, [sdk, token, listener]() {
    {
      // The lock ends with this block, before the callback, so a listener that calls IssuedTokens
      // does not deadlock on the non-recursive mutex.
      std::lock_guard lock(gMutex);
      gIssued.emplace_back(sdk, token);
    }
    NativeBridge::CallBack(listener, "handler", {token});
  });
}

std::vector<std::pair<std::string, std::string>> DeviceRiskSdk::IssuedTokens() {
  std::lock_guard lock(gMutex);
  return gIssued;
}

void DeviceRiskSdk::ClearIssuedTokens() {
  std::lock_guard lock(gMutex);
  gIssued.clear();
}

}  // namespace engine
