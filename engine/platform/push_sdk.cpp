/*
 * Makes one random push token per process, on the SDK worker thread after the settings' delay; a
 * mutex guards it because token() may be called from another thread.
 */
#include "engine/platform/push_sdk.h"

#include "engine/core/log.h"
#include "engine/platform/platform_settings.h"
#include "engine/platform/random_text.h"
#include "engine/platform/sdk_worker.h"

#include <mutex>

namespace engine {

namespace {
std::mutex gMutex;
std::string gToken;
}  // namespace

void PushSdk::Init(const std::string& appId) {
  if (appId.empty()) {
    Log::Debug("push: no app id; the device is not registered");
    return;
  }
  SdkWorker::After(PlatformSettings::Current().sdkDelaySeconds, []() {
    std::lock_guard lock(gMutex);
    // A later Init keeps the first token.
    if (gToken.empty()) gToken = RandomHex(32);
  });
}

std::string PushSdk::token() {
  std::lock_guard lock(gMutex);
  return gToken;
}

}  // namespace engine
